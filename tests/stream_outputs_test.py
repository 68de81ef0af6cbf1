"""Outputs named by a path that ends at a pipe, a socket, a terminal or a
descriptor: -f /dev/stdout, -f /dev/fd/3, -c /proc/self/fd/N.

A path that names a descriptor is that descriptor: the output goes in place,
at its offset and with its flags, whatever it is open on, so >> appends and
nothing is truncated. Any other path is judged by what it finally opens: a
pipe, socket, terminal or device receives the output in place.
"""

import os
import pty
import random
import socket
import subprocess
import threading
import tty
import unittest

from orvan_testlib import PROGRAMS, Run, ScratchTest, printed, windows_lacks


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

    def echo(self, crypted_label, crypted, plain):
        """The echo of a run with the key file "key" and the scratch test's
        parameter file."""
        return printed("en", (crypted_label, crypted), ("echo_plain_file", plain), ("echo_key_file", "key"),
                       ("echo_parameter_file", self.parameters))

    def test_decryption_to_standard_output_keeps_a_log(self):
        # The messages and the plain bytes reach the log in their order, and
        # >> keeps what it held before.
        tail = printed("en", "file_decrypted", "crc_ok")
        for mode, earlier in (("ab", b"earlier lines\n"), ("wb", b"")):
            with self.subTest(mode=mode):
                self.write("journal.log", b"earlier lines\n")
                with open(self.path("journal.log"), mode) as log:
                    run = self.run_with(["-d", "-c", "crypted", "-k", "key", "-f", "/dev/stdout"], stdout=log)
                self.assertEqual(run.status, 12)
                self.assertEqual(self.read("journal.log"),
                                 earlier + self.echo("echo_crypted_file_decrypt", "crypted", "/dev/stdout")
                                 + printed("en", "please_wait") + self.plain + tail)
                os.remove(self.path("journal.log"))
                self.assert_left_alone()

    def test_descriptor_paths_append_to_their_file(self):
        for target in ("/dev/fd/3", "/proc/self/fd/3", "/proc/$$/fd/3"):
            with self.subTest(target=target):
                self.write("out.log", b"kept\n")
                shell = (f'exec "$0" -d -c crypted -k key -f {target} -p "$1" 3>>out.log')
                result = subprocess.run(["sh", "-c", shell, PROGRAMS["en"], self.parameters], cwd=self.folder,
                                        stdout=subprocess.PIPE, check=False, timeout=120)
                self.assertTrue(result.stdout.endswith(b"\nCRC ok!\n"), result.stdout)
                self.assertEqual(self.read("out.log"), b"kept\n" + self.plain)
                os.remove(self.path("out.log"))
                self.assert_left_alone()

    def test_a_descriptor_that_is_not_open_for_writing_is_refused(self):
        self.write("read only", b"as it was")
        with open(self.path("read only"), "rb") as stream:
            refused = self.run_with(["-d", "-c", "crypted", "-k", "key", "-f", "/dev/fd/FD"], stream.fileno())
        self.assertTrue(refused.says("plain_file_not_opened"), refused.lines)
        self.assertEqual(self.read("read only"), b"as it was")
        closed = self.run_with(["-d", "-c", "crypted", "-k", "key", "-f", "/dev/fd/9"])
        self.assertTrue(closed.says("plain_file_not_opened"), closed.lines)
        os.remove(self.path("read only"))
        self.assert_left_alone()

    def test_a_file_whose_name_is_gone_receives_the_output(self):
        self.write("gone", b"")
        with open(self.path("gone"), "w+b") as stream:
            os.remove(self.path("gone"))
            run = self.run_with(["-d", "-c", "crypted", "-k", "key", "-f", "/dev/fd/FD"], stream.fileno())
            stream.seek(0)
            received = stream.read()
        self.assertTrue(run.says("crc_ok"), run.lines)
        self.assertEqual(received, self.plain)
        self.assert_left_alone()

    def crypted_part_decrypts(self, data):
        self.write("part", data)
        check = self.run_program("en", "-d", "-c", "part", "-k", "key", "-f", "back")
        self.assertTrue(check.says("crc_ok"), check.lines)
        self.assertEqual(self.read("back"), self.plain)
        os.remove(self.path("part"))
        os.remove(self.path("back"))

    def test_encryption_to_standard_output_in_a_file_between_the_messages(self):
        # The messages share the descriptor: the header goes where the
        # crypted bytes began, after "Please wait . . .", not where the
        # descriptor stood when it was opened.
        with open(self.path("out"), "wb") as stream:
            run = self.run_with(["-e", "-f", "plain", "-k", "key", "-c", "/dev/stdout"], stdout=stream)
        self.assertEqual(run.status, 12)
        written = self.read("out")
        head = self.echo("echo_crypted_file_encrypt", "/dev/stdout", "plain") + printed("en", "please_wait")
        tail = printed("en", "file_encrypted")
        self.assertTrue(written.startswith(head), written[:200])
        self.assertTrue(written.endswith(tail), written[-50:])
        self.crypted_part_decrypts(written[len(head):-len(tail)])
        os.remove(self.path("out"))

    def test_encryption_into_a_descriptor_goes_back_to_its_own_start(self):
        # Written over, a regular file behind a descriptor takes the header
        # last at the offset where the output began, so the plain file may be
        # a pipe; appended to, it needs the header first, and so a plain file
        # it can read twice.
        for mode, plain, works in (("wb", "/dev/stdin", True), ("ab", "plain", True), ("ab", "/dev/stdin", False)):
            with self.subTest(mode=mode, plain=plain):
                self.write("out", b"before")
                with open(self.path("out"), mode) as stream:
                    if mode == "wb":
                        stream.write(b"prefix")
                        stream.flush()
                    process = subprocess.run(
                        [PROGRAMS["en"], "-e", "-f", plain, "-k", "key", "-c", "/dev/fd/%d" % stream.fileno(),
                         "-p", self.parameters], cwd=self.folder, input=self.plain, stdout=subprocess.PIPE,
                        pass_fds=(stream.fileno(),), check=False, timeout=120)
                run = Run("en", process.returncode, process.stdout)
                written = self.read("out")
                kept = b"prefix" if mode == "wb" else b"before"
                self.assertTrue(written.startswith(kept), written[:20])
                if works:
                    self.assertTrue(run.says("file_encrypted"), run.lines)
                    self.crypted_part_decrypts(written[len(kept):])
                else:
                    self.assertTrue(run.says("plain_file_not_opened"), run.lines)
                    self.assertEqual(written, b"before")
                os.remove(self.path("out"))


if __name__ == "__main__":
    unittest.main()
