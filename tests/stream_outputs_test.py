"""Outputs named by a path that ends at a pipe, a socket, a terminal or a
descriptor: -f /dev/stdout, -f /dev/fd/3, -c /proc/self/fd/N.

A path is judged by what it finally opens: a pipe, socket, terminal or device
receives the output in place; a regular file reached through a descriptor
path is replaced in its own folder, as any other regular file.
"""

import os
import pty
import random
import socket
import subprocess
import threading
import tty
import unittest

from fault_support import PROGRAMS, Run, ScratchTest
from orvan_testlib import windows_lacks


class Drain:
    """Reads a descriptor to its end in a thread."""

    def __init__(self, descriptor):
        self.descriptor = descriptor
        self.data = bytearray()
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def run(self):
        while True:
            try:
                chunk = os.read(self.descriptor, 1 << 16)
            except OSError:  # a terminal's other end reports its closing so
                break
            if not chunk:
                break
            self.data += chunk

    def join(self):
        self.thread.join(timeout=60)
        return bytes(self.data)


@windows_lacks("paths of descriptors, sockets or terminals; NUL and named pipes are tested in the unit tests")
class StreamOutputs(ScratchTest):

    def setUp(self):
        super().setUp()
        self.make_key(length=10_000)
        self.plain = random.Random(7).randbytes(300_000)
        self.write("plain", self.plain)
        self.encrypt("plain", "crypted")
        self.crypted = self.read("crypted")

    def run_with(self, arguments, writing_end=None, stdout=subprocess.PIPE):
        """Runs orvan-en with `writing_end` open under its own number and
        returns the run, which has "FD" in its arguments replaced by that
        number."""
        arguments = [a.replace("FD", str(writing_end)) for a in arguments]
        process = subprocess.Popen([PROGRAMS["en"], *arguments, "-p", self.parameters], cwd=self.folder,
                                   stdout=stdout, stderr=subprocess.STDOUT,
                                   pass_fds=(writing_end,) if writing_end is not None else ())
        output, _ = process.communicate(timeout=120)
        return Run("en", process.returncode, output or b"")

    def decrypt_into(self, reading_end, writing_end, target="/dev/fd/FD"):
        drain = Drain(reading_end)
        run = self.run_with(["-d", "-c", "crypted", "-k", "key", "-f", target], writing_end)
        os.close(writing_end)
        received = drain.join()
        os.close(reading_end)
        return run, received

    def assert_left_alone(self):
        self.assertEqual(self.entries(), {"key", "plain", "crypted"})
        self.assertEqual(self.read("crypted"), self.crypted)

    def test_decryption_into_a_pipe(self):
        for target in ("/dev/fd/FD", "/proc/self/fd/FD"):
            with self.subTest(target=target):
                reading_end, writing_end = os.pipe()
                run, received = self.decrypt_into(reading_end, writing_end, target)
                self.assertEqual(received, self.plain)
                self.assertTrue(run.says("crc_ok"), run.lines)
                self.assert_left_alone()

    def test_decryption_into_a_socket(self):
        ours, theirs = socket.socketpair()
        reading_end, writing_end = os.dup(ours.fileno()), os.dup(theirs.fileno())
        ours.close()
        theirs.close()
        run, received = self.decrypt_into(reading_end, writing_end)
        self.assertEqual(received, self.plain)
        self.assertTrue(run.says("crc_ok"), run.lines)
        self.assert_left_alone()

    def test_decryption_into_a_terminal(self):
        controller, terminal = pty.openpty()
        tty.setraw(terminal)  # the bytes as they are, no line endings added
        run, received = self.decrypt_into(controller, terminal)
        self.assertEqual(received, self.plain)
        self.assertTrue(run.says("crc_ok"), run.lines)
        self.assert_left_alone()

    def test_decryption_to_standard_output(self):
        output = subprocess.run([PROGRAMS["en"], "-d", "-c", "crypted", "-k", "key", "-f", "/dev/stdout",
                                 "-p", self.parameters], cwd=self.folder, stdout=subprocess.PIPE,
                                check=False, timeout=120)
        self.assertEqual(output.returncode, 12)
        # The body arrives whole among the messages.
        self.assertIn(self.plain, output.stdout)
        self.assertTrue(output.stdout.endswith(b"\nCRC ok!\n"))
        self.assert_left_alone()

    def test_encryption_into_a_pipe_decrypts(self):
        reading_end, writing_end = os.pipe()
        drain = Drain(reading_end)
        run = self.run_with(["-e", "-f", "plain", "-k", "key", "-c", "/proc/self/fd/FD"], writing_end)
        os.close(writing_end)
        received = drain.join()
        os.close(reading_end)
        self.assertTrue(run.says("file_encrypted"), run.lines)
        self.write("from-pipe", received)
        check = self.run_program("en", "-d", "-c", "from-pipe", "-k", "key", "-f", "back")
        self.assertTrue(check.says("crc_ok"), check.lines)
        self.assertEqual(self.read("back"), self.plain)

    def test_a_regular_file_behind_a_descriptor_is_replaced_in_its_own_folder(self):
        os.mkdir(self.path("elsewhere"))
        target = self.path("elsewhere/out")
        for previous in (None, b"old content"):
            with self.subTest(previous=previous):
                if previous is not None:
                    self.write("elsewhere/out", previous)
                    os.chmod(target, 0o640)
                with open(target, "ab") as stream:
                    run = self.run_with(["-e", "-f", "plain", "-k", "key", "-c", "/proc/self/fd/1"], stdout=stream)
                self.assertEqual(run.status, 12)
                self.assertEqual(os.listdir(self.path("elsewhere")), ["out"])
                self.assertEqual(self.entries(), {"key", "plain", "crypted", "elsewhere"})
                if previous is not None:
                    self.assertEqual(os.stat(target).st_mode & 0o777, 0o640)
                check = self.run_program("en", "-d", "-c", "elsewhere/out", "-k", "key", "-f", "back")
                self.assertTrue(check.says("crc_ok"), check.lines)
                os.remove(self.path("back"))

    def test_a_file_whose_name_is_gone_is_refused(self):
        self.write("gone", b"")
        with open(self.path("gone"), "wb") as stream:
            os.remove(self.path("gone"))
            run = self.run_with(["-d", "-c", "crypted", "-k", "key", "-f", "/dev/fd/FD"], stream.fileno())
        self.assertTrue(run.says("plain_file_not_opened"), run.lines)
        self.assert_left_alone()


if __name__ == "__main__":
    unittest.main()
