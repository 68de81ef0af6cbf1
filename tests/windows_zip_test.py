#!/usr/bin/env python3
"""The Windows ZIP: cpack -G ZIP in the build folder makes it under its
name, and it holds the two programs (static PE programs that need only the
system's DLLs), the README, the licence, the example and both manual pages
as text with CR LF line ends, under one folder of the package's name.

Usage: windows_zip_test.py CPACK OBJDUMP BUILD_FOLDER ZIP_NAME
"""

import pathlib
import re
import subprocess
import sys
import tempfile
import zipfile

# DLLs that every Windows system has.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "advapi32.dll", "user32.dll", "ntdll.dll"}


def imported_dlls(objdump, program):
    """The DLLs that the PE program `program` (bytes) imports."""
    with tempfile.NamedTemporaryFile(suffix=".exe") as copy:
        copy.write(program)
        copy.flush()
        listing = subprocess.run([objdump, "-p", copy.name], capture_output=True, text=True, check=True).stdout
    return {dll.lower() for dll in re.findall(r"DLL Name: (\S+)", listing)}


def main(cpack, objdump, build, name):
    failures = []
    zip_path = pathlib.Path(build) / name
    if zip_path.exists():
        zip_path.unlink()
    done = subprocess.run([cpack, "-G", "ZIP"], cwd=build, capture_output=True, text=True)
    if done.returncode != 0 or not zip_path.exists():
        print(done.stdout, done.stderr)
        print(f"FAIL: cpack -G ZIP made no {name}")
        return 1
    top = name[:-len(".zip")] + "/"
    expected = {top + entry for entry in (
        "orvan-en.exe", "orvan-de.exe", "README.md", "examples/encrypt.par",
        "orvan-en.txt", "orvan-de.txt")}
    source = pathlib.Path(__file__).resolve().parent.parent
    if (source / "LICENSE").exists():
        expected.add(top + "LICENSE.txt")
    with zipfile.ZipFile(zip_path) as archive:
        names = {entry for entry in archive.namelist() if not entry.endswith("/")}
        if names != expected:
            failures.append(f"the ZIP holds {sorted(names)}, not {sorted(expected)}")
        for program in ("orvan-en.exe", "orvan-de.exe"):
            if top + program not in names:
                continue
            data = archive.read(top + program)
            if data[:2] != b"MZ":
                failures.append(f"{program} is no Windows program")
            imported = imported_dlls(objdump, data)
            if not imported or not imported <= SYSTEM_DLLS:
                failures.append(f"{program} names DLLs beyond the system's: {sorted(imported - SYSTEM_DLLS)}")
        for page, heading in (("orvan-en.txt", b"SYNOPSIS"), ("orvan-de.txt", "ÜBERSICHT".encode())):
            if top + page not in names:
                continue
            text = archive.read(top + page)
            if b"\x08" in text or b"\x1b" in text:
                failures.append(f"{page} holds overstriking or escape sequences")
            if text.replace(b"\r\n", b"").count(b"\n"):
                failures.append(f"{page} has lines that do not end with CR LF")
            if heading not in text:
                failures.append(f"{page} has no {heading!r} section")
    for failure in failures:
        print("FAIL:", failure)
    print(f"{name}: {len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
