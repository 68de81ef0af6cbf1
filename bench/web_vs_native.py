#!/usr/bin/env python3
"""Times the keystream of the browser build (its wasm under node) against the
native build's, side by side: each repetition runs one right after the other,
alternating which goes first. Both print the seconds the keystream alone
took, in memory, and a check sum that must agree. Prints the median rate of
each and the median ratio of the wasm rate to the native one.

Usage: web_vs_native.py WEB_BUILD [--bytes N] [--repetitions R]
WEB_BUILD is the web preset's build folder, which holds the wasm program and,
in native/, the native one. Defaults: 268435456 bytes, 7 repetitions.
"""

import argparse
import os
import statistics
import subprocess
import sys


def timed(args):
    run = subprocess.run(args, capture_output=True, text=True, check=False)
    if run.returncode != 0:
        sys.exit(f"{args} ended with status {run.returncode}: {run.stderr}")
    seconds, sum_ = run.stdout.split()
    return float(seconds), sum_


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("web_build")
    parser.add_argument("--bytes", type=int, default=256 << 20)
    parser.add_argument("--repetitions", type=int, default=7)
    options = parser.parse_args()
    build = os.path.abspath(options.web_build)
    commands = {
        "native": [os.path.join(build, "native", "orvan_keystream_rate"), str(options.bytes)],
        "wasm": ["node", "--no-experimental-fetch", os.path.join(build, "orvan_keystream_rate.js"),
                 str(options.bytes)],
    }
    rates = {name: [] for name in commands}
    ratios = []
    for repetition in range(options.repetitions):
        order = list(commands) if repetition % 2 == 0 else list(reversed(commands))
        taken = {}
        for name in order:
            taken[name] = timed(commands[name])
        if taken["native"][1] != taken["wasm"][1]:
            sys.exit(f"the two builds drew different keystreams: {taken}")
        for name, (seconds, _) in taken.items():
            rates[name].append(options.bytes / seconds / 1e6)
        ratios.append(taken["native"][0] / taken["wasm"][0])
    for name, values in rates.items():
        print(f"{name:6}: median {statistics.median(values):7.1f} MB/s  "
              f"({', '.join(f'{v:.0f}' for v in values)})")
    print(f"wasm / native: median {statistics.median(ratios):.2f}x "
          f"(min {min(ratios):.2f}, max {max(ratios):.2f}) over {options.repetitions} repetitions "
          f"of {options.bytes} bytes")


if __name__ == "__main__":
    main()
