#!/usr/bin/env python3
"""Times the page orvan.html in headless Chromium against the native
orvan-en on the same file, side by side: each repetition runs the program
and the page one right after the other, alternating which goes first. The
page is timed from the click to the result it shows, for encryption and
decryption, with the output offered for download (the page from the disk)
and streamed into a picked file (the page served on 127.0.0.1, the file in
the browser's private storage); the download itself, once offered, is timed
apart. Prints the median seconds of each and the median ratio of the
native time to the page's (the page's speed as a share of the program's).

Usage: page_vs_native.py WEB_BUILD [--bytes N] [--repetitions R]
WEB_BUILD is the web preset's build folder, which holds orvan.html and, in
native/, orvan-en. Defaults: 1073741824 bytes, 3 repetitions. Run with the
system's Python, which has Debian's python3-selenium.
"""

import argparse
import hashlib
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "web"))
from page_browser import Browser, Server  # noqa: E402

AUTHENTICATION = "a benchmark's authentication"


def write_pattern(path, size):
    """`size` bytes that no short period repeats."""
    with open(path, "wb") as f:
        counter = 0
        written = 0
        while written < size:
            block = hashlib.sha512(counter.to_bytes(8, "little")).digest() * 16384
            counter += 1
            piece = block[:size - written]
            f.write(piece)
            written += len(piece)


def native(program, folder, *arguments):
    """Seconds that `program` took in `folder`, with an empty parameter file."""
    (folder / "empty.par").write_bytes(b"")
    started = time.monotonic()
    run = subprocess.run([program, *arguments, "-p", "empty.par"], cwd=folder, capture_output=True, check=False)
    seconds = time.monotonic() - started
    if run.returncode != 12:
        sys.exit(f"orvan-en {arguments}: status {run.returncode}: {run.stdout!r}")
    return seconds


def page(browser, url, form, files, picked=None):
    """Seconds from the click on `form`'s button to its result; the download's
    seconds too when the output is offered for download."""
    browser.open(url)
    if picked:
        browser.pick_in_private_storage(picked)
    else:
        browser.driver.execute_script("delete window.showSaveFilePicker;")
    browser.show(form)
    for field, path in files.items():
        browser.choose(field, path)
    for old in browser.downloads.iterdir():
        old.unlink()
    started = time.monotonic()
    outcome, lines, _ = browser.run(form, timeout=1800, interval=0.05)
    seconds = time.monotonic() - started
    if outcome not in ("encrypted", "decrypted"):
        sys.exit(f"the page's {form}: {outcome} {lines}")
    if picked:
        return seconds, None
    started = time.monotonic()
    browser.download(form, timeout=1800).unlink()
    return seconds, time.monotonic() - started


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("web_build")
    parser.add_argument("--bytes", type=int, default=1 << 30)
    parser.add_argument("--repetitions", type=int, default=3)
    options = parser.parse_args()
    build = pathlib.Path(options.web_build).resolve()
    program = str(build / "native" / "orvan-en")
    with tempfile.TemporaryDirectory(prefix="orvan-page-bench-") as scratch_name:
        scratch = pathlib.Path(scratch_name)
        work = scratch / "work"
        work.mkdir()
        native(program, work, "-m", "-k", "bench.key", "-l", "100000", "-a", AUTHENTICATION)
        write_pattern(work / "large.bin", options.bytes)
        native(program, work, "-e", "-f", "large.bin", "-c", "large.crypt", "-k", "bench.key")
        served = scratch / "served"
        served.mkdir()
        shutil.copy(build / "orvan.html", served / "orvan.html")
        server = Server(served)
        browser = Browser(scratch)
        cases = {
            "encrypt": (("-e", "-f", "large.bin", "-c", "again.crypt", "-k", "bench.key"),
                        {"encrypt-plain": work / "large.bin", "encrypt-key": work / "bench.key"}, "again.crypt"),
            "decrypt": (("-d", "-c", "large.crypt", "-k", "bench.key", "-f", "back.bin"),
                        {"decrypt-crypted": work / "large.crypt", "decrypt-key": work / "bench.key"}, "back.bin"),
        }
        seconds = {}
        try:
            for repetition in range(options.repetitions):
                for form, (arguments, files, picked) in cases.items():
                    takes = {
                        "native": lambda: native(program, work, *arguments),
                        "download": lambda: page(browser, (served / "orvan.html").as_uri(), form, files),
                        "picked": lambda: page(browser, server.url, form, files, picked),
                    }
                    order = list(takes) if repetition % 2 == 0 else list(reversed(takes))
                    for name in order:
                        taken = takes[name]()
                        if isinstance(taken, tuple):
                            seconds.setdefault((form, name), []).append(taken[0])
                            if taken[1] is not None:
                                seconds.setdefault((form, "the download once offered"), []).append(taken[1])
                        else:
                            seconds.setdefault((form, name), []).append(taken)
                        for leftover in ("again.crypt", "back.bin"):
                            (work / leftover).unlink(missing_ok=True)
                    browser.driver.get("about:blank")
        finally:
            browser.close()
            server.stop()
    print(f"{options.bytes} bytes, {options.repetitions} repetitions, seconds (median, then each):")
    for (form, name), values in seconds.items():
        print(f"  {form:8} {name:26} {statistics.median(values):7.2f}  ({', '.join(f'{v:.2f}' for v in values)})")
    for form in cases:
        base = statistics.median(seconds[(form, "native")])
        for name in ("download", "picked"):
            print(f"  {form:8} page ({name}) at {base / statistics.median(seconds[(form, name)]):.2f}x "
                  "the program's speed")


if __name__ == "__main__":
    main()
