"""What the built programs' messages look like on a console and in a file or
a pipe. A pseudo-terminal stands for the console; under Wine it becomes the
program's console, which shows what the program wrote in its own code page
unless the program writes UTF-16 text to it. Redirected, the output keeps
its UTF-8 bytes (and, on Windows, its CR LF line ends)."""

import os
import pty
import re
import select
import subprocess
import unittest

from orvan_testlib import ON_WINDOWS, ScratchFolderTest, command, edition, text

# A run that echoes non-ASCII text (the German edition's label and the name)
# and then fails at once, saying why: the plain file is missing.
ARGUMENTS = ["-e", "-p", "run.par", "-c", "Zürich.cry", "-f", "missing", "-k", "key"]
EXPECTED = [text("de", "echo_crypted_file_encrypt", "Zürich.cry"), text("de", "echo_plain_file", "missing"),
            text("de", "echo_key_file", "key"), text("de", "echo_parameter_file", "run.par"),
            text("de", "plain_file_not_opened"), text("de", "reason_no_such_file")]
LINE_END = b"\r\n" if ON_WINDOWS else b"\n"


def shown_text(received):
    """The text a terminal shows for `received`, its control sequences taken
    out: a cursor moved forward stands for as many blanks, the rest (cursor
    shown, hidden, line cleared) shows nothing; a line end is one line feed."""
    shown = re.sub(rb"\x1b\[(\d*)C", lambda match: b" " * int(match.group(1) or 1), received)
    shown = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", shown)
    shown = re.sub(rb"\r+\n", b"\n", shown)
    return shown.decode("utf-8", "replace")


class Console(ScratchFolderTest):
    SCRATCH_PREFIX = "orvan-console-"
    SCRATCH_FILES = {"run.par": b""}

    def test_a_console_shows_the_letters(self):
        controller, terminal = pty.openpty()
        try:
            process = subprocess.Popen(command(edition("de"), *ARGUMENTS), cwd=self.folder,
                                       stdin=terminal, stdout=terminal, stderr=terminal)
        finally:
            os.close(terminal)
        received = b""
        try:
            while select.select([controller], [], [], 60)[0]:
                try:
                    chunk = os.read(controller, 65536)
                except OSError:  # the terminal's last user is gone
                    break
                if not chunk:
                    break
                received += chunk
        finally:
            os.close(controller)
            status = process.wait(timeout=60)
        self.assertEqual(status, 12)
        self.assertEqual(shown_text(received).splitlines(), EXPECTED, received)

    def test_redirected_output_keeps_its_bytes(self):
        expected = b"".join(line.encode() + LINE_END for line in EXPECTED)
        with self.subTest(output="pipe"):
            done = subprocess.run(command(edition("de"), *ARGUMENTS), cwd=self.folder,
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=60, check=False)
            self.assertEqual((done.returncode, done.stdout, done.stderr), (12, expected, b""))
        with self.subTest(output="file"):
            path = self.path("output")
            with open(path, "wb") as output:
                done = subprocess.run(command(edition("de"), *ARGUMENTS), cwd=self.folder,
                                      stdin=subprocess.DEVNULL, stdout=output, timeout=60, check=False)
            with open(path, "rb") as output:
                self.assertEqual((done.returncode, output.read()), (12, expected))


if __name__ == "__main__":
    unittest.main()
