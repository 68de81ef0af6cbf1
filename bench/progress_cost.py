#!/usr/bin/env python3
"""What the progress line costs: -e of a 64 MiB file (--size MiB) with
standard error on a pseudo-terminal against the same run with standard error
not a terminal, alternating within each round so that both meet the same
load of the machine. Prints each round's times and the ratio, how many bytes
the terminal was shown (nothing for a run under a second, which draws no
line), and the median ratios of the time and of the CPU time (user and
system), which the load of a shared machine disturbs less.

Usage: progress_cost.py [--build DIR] [--work DIR] [--repeat N] [--size MiB]
The build folder needs orvan-en (preset bench or release).
"""

import argparse
import os
import pty
import select
import statistics
import subprocess
import tempfile
import time

MIB = 1 << 20


def timed(command, cwd, on_terminal):
    """Seconds that `command` takes, with standard error on a fresh
    pseudo-terminal or on /dev/null; what the terminal shows is read as it
    comes, as a terminal would."""
    master, slave = pty.openpty() if on_terminal else (None, None)
    start = time.perf_counter()
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL,
                               stderr=slave if on_terminal else subprocess.DEVNULL)
    shown = 0
    if on_terminal:
        os.close(slave)
        while True:
            ready, _, _ = select.select([master], [], [], 0.1)
            if ready:
                try:
                    data = os.read(master, 65536)
                except OSError:
                    break
                if not data:
                    break
                shown += len(data)
            elif process.poll() is not None:
                break
        os.close(master)
    _, wait_status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(wait_status)
    if process.returncode != 12:
        raise RuntimeError(f"{command} ended with {process.returncode}")
    return elapsed, usage.ru_utime + usage.ru_stime, shown


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/bench")
    parser.add_argument("--work", default=None)
    parser.add_argument("--repeat", type=int, default=7)
    parser.add_argument("--size", type=int, default=64)
    options = parser.parse_args()
    program = os.path.abspath(os.path.join(options.build, "orvan-en"))
    with tempfile.TemporaryDirectory(prefix="orvan-progress-", dir=options.work) as work:
        with open(os.path.join(work, "P.PAR"), "wb"):
            pass
        with open(os.path.join(work, "KEY"), "wb") as key:
            key.write(os.urandom(100_000))
        with open(os.path.join(work, "PLAIN"), "wb") as plain:
            for _ in range(options.size):
                plain.write(os.urandom(MIB))
        command = [program, "-e", "-f", "PLAIN", "-c", "CRYPT", "-k", "KEY", "-p", "P.PAR"]
        ratios, cpu_ratios = [], []
        for round_number in range(1, options.repeat + 1):
            # The order alternates, so that neither side always runs first.
            order = (True, False) if round_number % 2 else (False, True)
            runs = {on_terminal: timed(command, work, on_terminal) for on_terminal in order}
            ratio = runs[True][0] / runs[False][0]
            cpu_ratio = runs[True][1] / runs[False][1]
            ratios.append(ratio)
            cpu_ratios.append(cpu_ratio)
            print(f"round {round_number}: on a terminal {runs[True][0]:.3f} s, CPU {runs[True][1]:.3f} s "
                  f"({runs[True][2]} bytes shown); not {runs[False][0]:.3f} s, CPU {runs[False][1]:.3f} s; "
                  f"ratio {ratio:.4f}, CPU {cpu_ratio:.4f}")
        for name, values in (("time", ratios), ("CPU time", cpu_ratios)):
            print(f"median ratio of the {name} (on a terminal / not): {statistics.median(values):.4f} "
                  f"(from {min(values):.4f} to {max(values):.4f})")


if __name__ == "__main__":
    main()
