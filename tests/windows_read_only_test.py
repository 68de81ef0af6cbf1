"""Targets with the read-only attribute, written by a user who is not an
administrator: each mode refuses to write over one, and leaves it as it was,
attribute and all, with nothing beside it.

Run as root, the test runs the programs as another user, with a Wine prefix
and a copy of the program in that user's own folder, since Wine as root
writes over read-only files as root may on Linux. Wine shows a file without
write permission as read-only."""

import os
import subprocess
import unittest

from orvan_testlib import OtherUser, ScratchFolderTest, command, console_text, edition, text


class OrdinaryUser:
    """Runs a Windows program as an ordinary user: as another user under a
    Wine prefix of its own when the tests run as root, else as the tests'
    user."""

    def __init__(self, program):
        self.program = program
        self.other = OtherUser() if os.geteuid() == 0 else None
        if not self.other:
            return
        try:
            self.program = self.other.program(program)
            self.prefix = os.path.join(self.other.home, "wine-prefix")  # made by Wine, as the user
            # Started as every Wine program of the tests is, then moved to the
            # user's own home and prefix.
            self.environment = (os.environ["ORVAN_WINE_START"].split("\x1f") +
                                ["env", "HOME=" + self.other.home, "WINEPREFIX=" + self.prefix])
            self.run_wine(["wineboot", "--init"], timeout=300)
        except BaseException:
            self.other.close()
            raise

    def prefix_command(self, arguments):
        return self.other.command(*self.environment, *arguments)

    def run_wine(self, arguments, timeout):
        subprocess.run(self.prefix_command([os.environ["ORVAN_WINE"]] + arguments), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout, check=True)

    def command(self, *arguments):
        if not self.other:
            return command(self.program, *arguments)
        return self.prefix_command([os.environ["ORVAN_WINE"], self.program, *arguments])

    def own(self, path):
        if self.other:
            self.other.give(path)

    def close(self):
        if self.other:
            subprocess.run(self.prefix_command(["wineserver", "-k"]), check=False)
            subprocess.run(self.prefix_command(["wineserver", "-w"]), check=False)
            self.other.close()


class ReadOnlyTargets(ScratchFolderTest):
    SCRATCH_PREFIX = "orvan-read-only-"

    @classmethod
    def setUpClass(cls):
        cls.user = OrdinaryUser(edition("en"))

    @classmethod
    def tearDownClass(cls):
        cls.user.close()

    def setUp(self):
        super().setUp()
        self.user.own(self.folder)

    def run_program(self, *arguments):
        done = subprocess.run(self.user.command(*arguments, "-p", "NUL"), cwd=self.folder,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=120, check=False)
        return done.returncode, console_text(done.stdout).decode().splitlines()

    def make(self, name, content=b""):
        self.user.own(self.write(name, content))

    def test_a_read_only_target_is_refused_and_kept(self):
        status, lines = self.run_program("-m", "-a", "read-only tests", "-l", "2000", "-k", "key")
        self.assertEqual((status, lines[-1]), (12, text("en", "key_file_created")))
        self.user.own(self.path("key"))
        self.make("plain", b"plain bytes")
        status, lines = self.run_program("-e", "-f", "plain", "-c", "crypted", "-k", "key")
        self.assertEqual((status, lines[-1]), (12, text("en", "file_encrypted")))
        self.user.own(self.path("crypted"))
        cases = [
            (["-m", "-a", "another", "-l", "2000", "-k", "target"], "key_file_not_opened"),
            (["-e", "-f", "plain", "-c", "target", "-k", "key"], "crypted_file_not_opened"),
            (["-d", "-c", "crypted", "-f", "target", "-k", "key"], "plain_file_not_opened"),
        ]
        for arguments, refusal in cases:
            with self.subTest(arguments=arguments):
                self.make("target", b"kept as it was")
                os.chmod(self.path("target"), 0o444)
                entries = sorted(os.listdir(self.folder))
                status, lines = self.run_program(*arguments)
                self.assertEqual((status, lines[-2:]), (12, [text("en", refusal), text("en", "reason_permission_denied")]),
                                 lines)
                with open(self.path("target"), "rb") as target:
                    self.assertEqual(target.read(), b"kept as it was")
                self.assertEqual(os.stat(self.path("target")).st_mode & 0o777, 0o444)
                self.assertEqual(sorted(os.listdir(self.folder)), entries)
                os.chmod(self.path("target"), 0o644)
                os.remove(self.path("target"))


if __name__ == "__main__":
    unittest.main()
