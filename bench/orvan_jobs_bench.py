#!/usr/bin/env python3
"""Times the orvan program on many files: 200 files of 4 MiB encrypted with
--jobs 8 against --jobs 1, side by side in alternating rounds, and the cost
of a file among 2,000 of 4 KiB in one orvan run against one run of orvan-en
for each file. Whole-process wall-clock times; the machine may be shared, so
compare the figures of one run, round by round.

    python3 bench/orvan_jobs_bench.py [BUILD_FOLDER] [--rounds N] [--scratch DIR] [--only large|small]

BUILD_FOLDER holds orvan and orvan-en (default build/release, made by
cmake --workflow --preset release). The scratch folder (default: one in
the system's temporary folder) needs about 1.7 GiB.
"""

import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

AUTHENTICATION = b"the benchmark's authentication\n"


def timed(command, cwd):
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start



def write_files(folder, count, size):
    folder.mkdir()
    chunk = os.urandom(size)
    names = []
    for n in range(count):
        name = folder / ("file%04d.bin" % n)
        # Each file its own bytes, cheaply: the chunk rotated.
        shift = (n * 4099) % size
        name.write_bytes(chunk[shift:] + chunk[:shift])
        names.append(str(name.relative_to(folder.parent)))
    return names


def remove_outputs(folder):
    for path in folder.glob("*.crypt"):
        path.unlink()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build/release")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--scratch", default=None)
    parser.add_argument("--only", choices=("large", "small"), help="time only the large or the small files")
    arguments = parser.parse_args()
    build = pathlib.Path(arguments.build).resolve()
    orvan, edition = build / "orvan", build / "orvan-en"
    for program in (orvan, edition):
        if not program.exists():
            sys.exit(f"{program} is missing: build it first (cmake --workflow --preset release)")

    scratch = pathlib.Path(tempfile.mkdtemp(prefix="orvan-jobs-bench-", dir=arguments.scratch))
    try:
        (scratch / "auth").write_bytes(AUTHENTICATION)
        subprocess.run([orvan, "keygen", "-q", "-l", "1000000", "--authentication-file", "auth", "office.key"],
                       cwd=scratch, check=True)
        print(f"machine: {os.cpu_count()} processors; build: {build}")

        if arguments.only != "small":
            time_large_files(orvan, scratch, arguments.rounds)
        if arguments.only != "large":
            time_small_files(orvan, edition, scratch, arguments.rounds)
    finally:
        shutil.rmtree(scratch)


def time_large_files(orvan, scratch, rounds):
    large = write_files(scratch / "large", 200, 4 << 20)
    print("200 files of 4 MiB, orvan encrypt, wall-clock seconds:")
    print("round   --jobs 1   --jobs 8   ratio")
    ratios = []
    for round_number in range(1, rounds + 1):
        times = {}
        # Alternate which goes first, so that neither always finds the
        # caches warm.
        for jobs in ((1, 8) if round_number % 2 else (8, 1)):
            remove_outputs(scratch / "large")
            times[jobs] = timed([orvan, "encrypt", "-q", "-j", str(jobs), "-k", "office.key", *large], scratch)
        ratios.append(times[1] / times[8])
        print(f"{round_number:5}   {times[1]:8.2f}   {times[8]:8.2f}   {ratios[-1]:5.2f}x")
    print(f"median ratio: {statistics.median(ratios):.2f}x")
    shutil.rmtree(scratch / "large")


def time_small_files(orvan, edition, scratch, rounds):
    small = write_files(scratch / "small", 2000, 4096)
    print("2,000 files of 4 KiB, milliseconds a file:")
    print("round   orvan -j 1   orvan -j 8   orvan-en run a file")
    for round_number in range(1, rounds + 1):
        remove_outputs(scratch / "small")
        one_job = timed([orvan, "encrypt", "-q", "-j", "1", "-k", "office.key", *small], scratch)
        remove_outputs(scratch / "small")
        eight_jobs = timed([orvan, "encrypt", "-q", "-j", "8", "-k", "office.key", *small], scratch)
        remove_outputs(scratch / "small")
        start = time.perf_counter()
        for name in small:
            done = subprocess.run([edition, "-e", "-k", "office.key", "-p", "/dev/null", "-f", name, "-c",
                                   name + ".crypt"], cwd=scratch, capture_output=True)
            # The editions end a finished run with status 12.
            if done.returncode != 12 or not done.stdout.endswith(b"File encrypted!\n"):
                sys.exit(f"orvan-en -e {name} failed: {done.stdout!r}")
        editions = time.perf_counter() - start
        print(f"{round_number:5}   {one_job / 2 :10.3f}   {eight_jobs / 2:10.3f}   {editions / 2:10.3f}")


if __name__ == "__main__":
    main()
