#!/usr/bin/env python3
"""The Windows ZIP: cpack -G ZIP in the build folder makes it under its
name, and it holds the two programs (static PE programs that need only the
system's DLLs), the README for Windows, the licence, the example and both
manual pages as text, every text with CR LF line ends, under one folder of
the package's name. The manuals carry no hyphens of line breaking and no
paths of a Linux installation, the example no POSIX advice; the program
reads the example with its CR LF as the values it holds.

Usage: windows_zip_test.py CPACK OBJDUMP BUILD_FOLDER ZIP_NAME
(ORVAN_RUNNER from the environment, where Windows programs need one)
"""

import pathlib
import re
import subprocess
import sys
import tempfile
import zipfile

from orvan_testlib import command

# The texts of the ZIP, each with CR LF line ends.
TEXTS = ("README.txt", "LICENSE.txt", "examples/encrypt.par", "orvan-en.txt", "orvan-de.txt", "orvan.txt",
         "orvan.de.txt")

# DLLs that every Windows system has (bcrypt.dll, of the random source,
# since Windows Vista).
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "advapi32.dll", "user32.dll", "ntdll.dll", "bcrypt.dll"}


def imported_dlls(objdump, program):
    """The DLLs that the PE program `program` (bytes) imports."""
    with tempfile.NamedTemporaryFile(suffix=".exe") as copy:
        copy.write(program)
        copy.flush()
        listing = subprocess.run([objdump, "-p", copy.name], capture_output=True, text=True, check=True).stdout
    return {dll.lower() for dll in re.findall(r"DLL Name: (\S+)", listing)}


def example_read_back(archive, top):
    """Runs the unpacked orvan-en.exe on the unpacked example parameter file:
    its echo must show the example's values without a trace of the CR."""
    with tempfile.TemporaryDirectory(prefix="orvan-zip-") as folder:
        archive.extractall(folder)
        unpacked = pathlib.Path(folder) / top
        done = subprocess.run(command(str(unpacked / "orvan-en.exe"), "-p", "examples/encrypt.par"),
                              cwd=unpacked, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    echo = done.stdout.split(b"\r\n")[:4]
    expected = [b"Crypted file: letter.crypt", b"Plain file: letter.txt", b"Key file: office.key",
                b"Parameter file: examples/encrypt.par"]
    if (done.returncode, echo) != (12, expected):
        return [f"the example parameter file reads as {done.returncode}, {echo}, not {expected}"]
    return []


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
    expected = {top + entry for entry in ("orvan-en.exe", "orvan-de.exe", "orvan.exe") + TEXTS}
    with zipfile.ZipFile(zip_path) as archive:
        names = {entry for entry in archive.namelist() if not entry.endswith("/")}
        if names != expected:
            failures.append(f"the ZIP holds {sorted(names)}, not {sorted(expected)}")
        for program in ("orvan-en.exe", "orvan-de.exe", "orvan.exe"):
            if top + program not in names:
                continue
            data = archive.read(top + program)
            if data[:2] != b"MZ":
                failures.append(f"{program} is no Windows program")
            imported = imported_dlls(objdump, data)
            if not imported or not imported <= SYSTEM_DLLS:
                failures.append(f"{program} names DLLs beyond the system's: {sorted(imported - SYSTEM_DLLS)}")
        for text_name in TEXTS:
            if top + text_name in names:
                text = archive.read(top + text_name)
                if not text.endswith(b"\r\n") or text.replace(b"\r\n", b"").count(b"\n") or \
                        text.replace(b"\r\n", b"").count(b"\r"):
                    failures.append(f"{text_name} has lines that do not end with CR LF")
        for page, heading in (("orvan-en.txt", b"SYNOPSIS"), ("orvan-de.txt", "ÜBERSICHT".encode()),
                              ("orvan.txt", b"SYNOPSIS"), ("orvan.de.txt", "ÜBERSICHT".encode())):
            if top + page not in names:
                continue
            text = archive.read(top + page)
            if b"\x08" in text or b"\x1b" in text:
                failures.append(f"{page} holds overstriking or escape sequences")
            if heading not in text:
                failures.append(f"{page} has no {heading!r} section")
            if "\u2010".encode() in text:
                failures.append(f"{page} holds hyphens (U+2010) of line breaking")
            for path in re.findall(rb"/usr/\S*", text):
                failures.append(f"{page} names the path {path.decode()} of a Linux installation")
            for advice in (b"chmod", b"umask"):
                if advice in text:
                    failures.append(f"{page} gives POSIX advice ({advice.decode()})")
        if top + "examples/encrypt.par" in names:
            example = archive.read(top + "examples/encrypt.par")
            if b"chmod" in example:
                failures.append("examples/encrypt.par gives POSIX advice (chmod)")
            failures += example_read_back(archive, top)
    for failure in failures:
        print("FAIL:", failure)
    print(f"{name}: {len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
