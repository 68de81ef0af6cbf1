#!/usr/bin/env python3
"""Speed and memory of modes -e and -d, in one run, as ratios.

Times -e and -d of a 64 MiB file against the bare keystream of the same byte
count (orvan_keystream N), beside cat and openssl enc -chacha20 of the same
file; -e of a 1 KiB file with a 100 MB key file against a 2000-byte one; and
the peak resident memory of a 1 GiB encryption.

With --baseline DIR (a bench build of another revision, e.g. made by
bench/build_revision.sh), that build's -e, -d and bare keystream run in the
same rounds, and the speed-up of this build over it is printed, round by
round. The ratio of -d to -e is printed round by round as well.

Usage: crypt_bench.py [--build DIR] [--work DIR] [--repeat N] [--baseline DIR]
The build folder needs orvan-en and orvan_keystream (preset bench).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time

MIB = 1 << 20


def timed(command, cwd):
    """Seconds that `command` takes; the programs end with 12, others with 0."""
    start = time.perf_counter()
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, check=False)
    elapsed = time.perf_counter() - start
    if result.returncode not in (0, 12):
        raise RuntimeError(f"{command} ended with {result.returncode}")
    return elapsed


def peak_rss_kib(command, cwd):
    """Runs `command` under /usr/bin/time and returns its peak resident set in
    KiB (the rusage of a child forked from Python would count Python's own
    pages from before the exec)."""
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, cwd=cwd,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
    return int(result.stderr.decode().strip().splitlines()[-1])


def write_random(path, size):
    with open(path, "wb") as f:
        left = size
        while left:
            chunk = min(left, 8 * MIB)
            f.write(os.urandom(chunk))
            left -= chunk


def orvan(program, mode, work, plain, crypted, key):
    args = [program, mode, "-c", crypted, "-k", key, "-p", os.path.join(work, "P.PAR")]
    if plain is not None:
        args += ["-f", plain]
    return args


def main():
    parser = argparse.ArgumentParser()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--build", default=os.path.join(root, "build", "bench"))
    parser.add_argument("--work", default=None, help="folder for the test files")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--baseline", default=None, help="bench build folder of another revision")
    options = parser.parse_args()
    builds = [options.build] + ([options.baseline] if options.baseline else [])
    for build in builds:
        for needed in (os.path.join(build, "orvan-en"), os.path.join(build, "bench", "orvan_keystream")):
            if not os.access(needed, os.X_OK):
                raise SystemExit(f"missing {needed}: build the bench preset first")
    program = os.path.abspath(os.path.join(options.build, "orvan-en"))
    keystream = os.path.abspath(os.path.join(options.build, "bench", "orvan_keystream"))

    work = tempfile.mkdtemp(prefix="orvan-bench-", dir=options.work)
    try:
        baseline = None
        if options.baseline:
            baseline = (os.path.abspath(os.path.join(options.baseline, "orvan-en")),
                        os.path.abspath(os.path.join(options.baseline, "bench", "orvan_keystream")))
        run(program, keystream, work, options.repeat, baseline)
    finally:
        shutil.rmtree(work)


def run(program, keystream, work, repeat, baseline=None):
    with open(os.path.join(work, "P.PAR"), "wb"):
        pass
    size = 64 * MIB
    write_random(os.path.join(work, "PLAIN.BIN"), size)
    write_random(os.path.join(work, "KEY"), 5000)
    # The crypted file that -d reads is made once; -d writes OUT.BIN.
    timed(orvan(program, "-e", work, "PLAIN.BIN", "C.CRY", "KEY"), work)

    commands = {
        "keystream": [keystream, str(size)],
        "-e": orvan(program, "-e", work, "PLAIN.BIN", "E.CRY", "KEY"),
        "-d": orvan(program, "-d", work, "OUT.BIN", "C.CRY", "KEY"),
        "cat": ["cat", "PLAIN.BIN"],
        "openssl": ["openssl", "enc", "-chacha20", "-K", "00" * 32, "-iv", "00" * 16,
                    "-in", "PLAIN.BIN", "-out", "SSL.BIN"],
    }
    if baseline is not None:
        # The baseline decrypts a crypted file of its own: the two builds need
        # not read each other's files for this comparison.
        timed(orvan(baseline[0], "-e", work, "PLAIN.BIN", "CB.CRY", "KEY"), work)
        commands["base keystream"] = [baseline[1], str(size)]
        commands["base -e"] = orvan(baseline[0], "-e", work, "PLAIN.BIN", "EB.CRY", "KEY")
        commands["base -d"] = orvan(baseline[0], "-d", work, "OUTB.BIN", "CB.CRY", "KEY")
    times = {name: [] for name in commands}
    for round_number in range(repeat):
        order = list(commands) if round_number % 2 == 0 else list(reversed(commands))
        for name in order:
            times[name].append(timed(commands[name], work))
    base = statistics.median(times["keystream"])
    print(f"64 MiB, median of {repeat} alternating runs (seconds, ratio to the bare keystream):")
    for name, values in times.items():
        middle = statistics.median(values)
        print(f"  {name:15s} {middle:7.3f} s  {middle / base:5.2f}x")
    ratios = [d / e for d, e in zip(times["-d"], times["-e"])]
    print(f"  -d / -e round by round: median {statistics.median(ratios):.3f}x "
          f"(min {min(ratios):.3f}x, max {max(ratios):.3f}x)")
    if baseline is not None:
        print("speed-up over the baseline (baseline time / this build's time, round by round):")
        for name in ("keystream", "-e", "-d"):
            ups = [b / a for a, b in zip(times[name], times["base " + name])]
            print(f"  {name:10s} median {statistics.median(ups):.2f}x "
                  f"(min {min(ups):.2f}x, max {max(ups):.2f}x)")

    write_random(os.path.join(work, "SMALL.BIN"), 1024)
    write_random(os.path.join(work, "KEY2000"), 2000)
    write_random(os.path.join(work, "KEY100M"), 100_000_000)
    small = {"2000-byte key": orvan(program, "-e", work, "SMALL.BIN", "S1.CRY", "KEY2000"),
             "100 MB key": orvan(program, "-e", work, "SMALL.BIN", "S2.CRY", "KEY100M")}
    small_times = {name: [] for name in small}
    for round_number in range(4 * repeat):
        order = list(small) if round_number % 2 == 0 else list(reversed(small))
        for name in order:
            small_times[name].append(timed(small[name], work))
    short = statistics.median(small_times["2000-byte key"])
    long = statistics.median(small_times["100 MB key"])
    print(f"-e of 1 KiB, median of {4 * repeat}: 2000-byte key {short * 1000:.2f} ms, "
          f"100 MB key {long * 1000:.2f} ms, ratio {long / short:.2f}x")

    for name in ("PLAIN.BIN", "E.CRY", "C.CRY", "OUT.BIN", "SSL.BIN", "KEY100M",
                 "CB.CRY", "EB.CRY", "OUTB.BIN"):
        if os.path.exists(os.path.join(work, name)):
            os.remove(os.path.join(work, name))
    with open(os.path.join(work, "GIB.BIN"), "wb") as f:
        f.truncate(1 << 30)  # a sparse file: the reading costs the same per byte
    rss = peak_rss_kib(orvan(program, "-e", work, "GIB.BIN", "GIB.CRY", "KEY"), work)
    print(f"-e of 1 GiB: peak resident memory {rss / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
