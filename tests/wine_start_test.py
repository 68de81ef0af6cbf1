#!/usr/bin/env python3
"""How the tests start Windows programs under Wine: without address
randomisation. Debian's Wine has no preloader to hold the fixed address of
Windows' shared user data page while the kernel places the Wine loader's
heap; with randomisation about one start in 8000 found that page taken and
ended with status 1 before the program ran. The unit tests, the fuzz
replays and ORVAN_RUNNER all start Wine with one command prefix; this test
looks at a process that ORVAN_RUNNER started.

Usage: wine_start_test.py (ORVAN_RUNNER from the environment)
"""

import os
import pathlib
import subprocess
import time
import unittest

from orvan_testlib import command

ADDR_NO_RANDOMIZE = 0x0040000


def wine_process_started(process, timeout=60):
    """Waits until `process` (started through the runner's chain of execs)
    is the Wine loader itself and returns its /proc folder."""
    folder = pathlib.Path("/proc", str(process.pid))
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            if os.path.basename(os.readlink(folder / "exe")).startswith("wine"):
                return folder
        except OSError:
            pass
        if process.poll() is not None:
            raise AssertionError("Wine ended with status %d before it could be looked at" % process.returncode)
        time.sleep(0.01)
    raise AssertionError("no Wine process within %d s" % timeout)


class WineStart(unittest.TestCase):
    def test_windows_programs_start_without_address_randomisation(self):
        # Wine's cmd waits for its commands on standard input, which keeps
        # the process alive while it is looked at.
        process = subprocess.Popen(command("cmd"), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        try:
            personality = int((wine_process_started(process) / "personality").read_text(), 16)
            output, _ = process.communicate(b"exit\r\n", timeout=60)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        self.assertEqual(process.returncode, 0, output)
        self.assertTrue(personality & ADDR_NO_RANDOMIZE, "personality %08x" % personality)


if __name__ == "__main__":
    unittest.main()
