#!/usr/bin/env python3
"""Runs COUNT copies of a program at once, each with its number as its last
argument, and fails unless every copy succeeds.

Usage: concurrent_copies.py COUNT PROGRAM [ARGUMENT...]
"""

import subprocess
import sys

from orvan_testlib import command


def main(count, program, *arguments):
    copies = [subprocess.Popen(command(program, *arguments, str(number))) for number in range(int(count))]
    statuses = [copy.wait(timeout=300) for copy in copies]
    print("statuses:", statuses)
    return 0 if all(status == 0 for status in statuses) else 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
