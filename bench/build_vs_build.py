#!/usr/bin/env python3
"""Times two bench builds side by side: the bare keystream (orvan_keystream N),
`orvan-en -e` and `-d` of an N-byte file and `-m` of an N-byte key file,
each build's command right after the other's, alternating which goes first,
over several repetitions. Prints the
median of each and the median ratio of the second build to the first. Meant
for a change that should cost nothing per byte: build the code before the
change into one folder and after it into another.

Usage: build_vs_build.py BEFORE_BUILD AFTER_BUILD [--bytes N] [--repetitions R]
                         [--folder DIR]
Defaults: 67108864 bytes, 9 repetitions.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def timed(args, cwd, status):
    start = time.perf_counter()
    run = subprocess.run(args, cwd=cwd, stdout=subprocess.DEVNULL, check=False)
    elapsed = time.perf_counter() - start
    if run.returncode != status:
        sys.exit(f"{args} ended with status {run.returncode}")
    return elapsed


def commands(build, size):
    """(name, arguments, expected status) of the two timed commands of `build`."""
    program = os.path.join(os.path.abspath(build), "orvan-en")
    keystream = os.path.join(os.path.abspath(build), "bench", "orvan_keystream")
    for needed in (program, keystream):
        if not os.access(needed, os.X_OK):
            sys.exit(f"missing {needed}: build the bench preset there first")
    return [
        ("keystream", [keystream, str(size)], 0),
        ("-e", [program, "-e", "-p", "params", "-f", "plain", "-c", "crypted", "-k", "key"], 12),
        # Both builds decrypt the same crypted file, made once below.
        ("-d", [program, "-d", "-p", "params", "-c", "made", "-f", "decrypted", "-k", "key"], 12),
        ("-m", [program, "-m", "-p", "params", "-k", "made.key", "-a", "secret", "-l", str(size)], 12),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--bytes", type=int, default=64 * 1024 * 1024)
    parser.add_argument("--repetitions", type=int, default=9)
    parser.add_argument("--folder", default=None)
    options = parser.parse_args()
    before = commands(options.before, options.bytes)
    after = commands(options.after, options.bytes)

    with tempfile.TemporaryDirectory(prefix="orvan-bench-", dir=options.folder) as folder:
        with open(os.path.join(folder, "params"), "wb"):
            pass
        with open(os.path.join(folder, "plain"), "wb") as plain:
            plain.write(os.urandom(options.bytes))
        with open(os.path.join(folder, "key"), "wb") as key:
            key.write(os.urandom(5000))
        timed([before[1][1][0], "-e", "-p", "params", "-f", "plain", "-c", "made", "-k", "key"], folder, 12)
        print(f"bytes: {options.bytes}, repetitions: {options.repetitions}")
        for (name, first_args, status), (_, second_args, _) in zip(before, after):
            timed(first_args, folder, status)  # warm the caches once before measuring
            times = {"before": [], "after": []}
            for repetition in range(options.repetitions):
                # Alternating the order evens out drifts of the machine's load.
                order = [("before", first_args), ("after", second_args)]
                for which, args in order if repetition % 2 == 0 else reversed(order):
                    times[which].append(timed(args, folder, status))
            ratios = [a / b for a, b in zip(times["after"], times["before"])]
            print(f"{name:10s} before median {statistics.median(times['before']):.3f} s, "
                  f"after median {statistics.median(times['after']):.3f} s, "
                  f"ratio after/before median {statistics.median(ratios):.3f} "
                  f"(min {min(ratios):.3f}, max {max(ratios):.3f})")


if __name__ == "__main__":
    main()
