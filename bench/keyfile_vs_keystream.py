#!/usr/bin/env python3
"""Times `orvan-en -m` making a key file against the bare keystream of the same
size, alternating the two over several repetitions, and prints the median of
each and the median ratio. The key file goes to a scratch folder (the system's
temporary folder unless --folder names another); the bare keystream goes to
/dev/null.

Usage: keyfile_vs_keystream.py [--orvan PATH] [--keystream PATH] [--bytes N]
                               [--repetitions R] [--folder DIR]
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
    options = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="orvan-bench-", dir=options.folder) as folder:
        with open(os.path.join(folder, "params"), "wb"):
            pass
        make = [os.path.abspath(options.orvan), "-m", "-p", "params", "-a", "benchmark authentication",
                "-k", "key", "-l", str(options.bytes)]
        bare = [os.path.abspath(options.keystream), str(options.bytes)]
        key_file_times, keystream_times = [], []
        with open(os.devnull, "wb") as null:
            timed(bare, folder, null, 0)  # warm the caches once before measuring
            for repetition in range(options.repetitions):
                # Alternating the order evens out drifts of the machine's load.
                first, second = (make, bare) if repetition % 2 == 0 else (bare, make)
                for args in (first, second):
                    if args is make:
                        key_file_times.append(timed(make, folder, null, 12))
                    else:
                        keystream_times.append(timed(bare, folder, null, 0))
                if os.path.getsize(os.path.join(folder, "key")) != options.bytes:
                    sys.exit("the key file has the wrong size")
        ratios = [k / b for k, b in zip(key_file_times, keystream_times)]

    megabytes = options.bytes / 1e6
    key_file_median = statistics.median(key_file_times)
    keystream_median = statistics.median(keystream_times)
    print(f"bytes: {options.bytes}, repetitions: {options.repetitions}")
    print(f"bare keystream:   median {keystream_median:.3f} s ({megabytes / keystream_median:.1f} MB/s)")
    print(f"key file (-m):    median {key_file_median:.3f} s ({megabytes / key_file_median:.1f} MB/s)")
    print(f"ratio key file / keystream: median {statistics.median(ratios):.3f} "
          f"(min {min(ratios):.3f}, max {max(ratios):.3f}); target at most 1.10")


if __name__ == "__main__":
    main()
