#!/usr/bin/env python3
"""Times `orvan-en -m` making a key file against the bare keystream of the same
size, alternating the two over several repetitions, and prints the median of
each and the median ratio. The key file goes to a scratch folder (the system's
temporary folder unless --folder names another); the bare keystream goes to
/dev/null.

With --baseline BUILD (a bench build of another revision, e.g. made by
bench/build_revision.sh), that build's -m and bare keystream run in the same
rounds, and the medians of both builds and their ratios are printed side by
side.

Usage: keyfile_vs_keystream.py [--orvan PATH] [--keystream PATH] [--bytes N]
                               [--repetitions R] [--folder DIR] [--baseline BUILD]
Defaults: the programs of the bench build (build/bench), 67108864 bytes,
7 repetitions.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def timed(args, cwd, stdout, status):
    start = time.perf_counter()
    run = subprocess.run(args, cwd=cwd, stdout=stdout, check=False)
    elapsed = time.perf_counter() - start
    if run.returncode != status:
        sys.exit(f"{args[0]} ended with status {run.returncode}")
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--orvan", default=os.path.join(ROOT, "build/bench/orvan-en"))
    parser.add_argument("--keystream", default=os.path.join(ROOT, "build/bench/bench/orvan_keystream"))
    parser.add_argument("--bytes", type=int, default=64 * 1024 * 1024)
    parser.add_argument("--repetitions", type=int, default=7)
    parser.add_argument("--folder", default=None)
    parser.add_argument("--baseline", default=None, help="bench build folder of another revision")
    options = parser.parse_args()
    builds = {"this build": (options.orvan, options.keystream)}
    if options.baseline:
        builds["baseline"] = (os.path.join(options.baseline, "orvan-en"),
                              os.path.join(options.baseline, "bench", "orvan_keystream"))

    with tempfile.TemporaryDirectory(prefix="orvan-bench-", dir=options.folder) as folder:
        with open(os.path.join(folder, "params"), "wb"):
            pass
        commands = {}
        for name, (orvan, keystream) in builds.items():
            commands[name, "make"] = [os.path.abspath(orvan), "-m", "-p", "params", "-a",
                                      "benchmark authentication", "-k", "key", "-l", str(options.bytes)]
            commands[name, "bare"] = [os.path.abspath(keystream), str(options.bytes)]
        times = {key: [] for key in commands}
        with open(os.devnull, "wb") as null:
            for key in commands:  # warm the caches once before measuring
                timed(commands[key], folder, null, 12 if key[1] == "make" else 0)
            for repetition in range(options.repetitions):
                # Alternating the order evens out drifts of the machine's load.
                order = list(commands) if repetition % 2 == 0 else list(reversed(commands))
                for key in order:
                    times[key].append(timed(commands[key], folder, null, 12 if key[1] == "make" else 0))
                    if key[1] == "make" and os.path.getsize(os.path.join(folder, "key")) != options.bytes:
                        sys.exit("the key file has the wrong size")

    megabytes = options.bytes / 1e6
    print(f"bytes: {options.bytes}, repetitions: {options.repetitions}")
    for name in builds:
        key_file_times, keystream_times = times[name, "make"], times[name, "bare"]
        ratios = [k / b for k, b in zip(key_file_times, keystream_times)]
        key_file_median = statistics.median(key_file_times)
        keystream_median = statistics.median(keystream_times)
        print(f"{name}:")
        print(f"  bare keystream:   median {keystream_median:.3f} s ({megabytes / keystream_median:.1f} MB/s)")
        print(f"  key file (-m):    median {key_file_median:.3f} s ({megabytes / key_file_median:.1f} MB/s)")
        print(f"  ratio key file / keystream: median {statistics.median(ratios):.3f} "
              f"(min {min(ratios):.3f}, max {max(ratios):.3f}); target at most 1.10")
    if options.baseline:
        for what, label in (("make", "-m"), ("bare", "bare keystream")):
            pairs = [b / a for a, b in zip(times["this build", what], times["baseline", what])]
            print(f"speed-up over the baseline, {label}: median {statistics.median(pairs):.2f}x "
                  f"(min {min(pairs):.2f}x, max {max(pairs):.2f}x, round by round)")


if __name__ == "__main__":
    main()
