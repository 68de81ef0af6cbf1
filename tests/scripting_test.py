#!/usr/bin/env python3
"""The README's section on scripting, run as it stands: the shell function
that tells a successful run from a failed one, and the command lines it
shows for pipes and for authentications in another character set."""

import os
import pathlib
import re
import shutil
import subprocess
import unittest

from orvan_testlib import ScratchFolderTest, edition, printed, run_in, text, windows_lacks

README = pathlib.Path(__file__).resolve().parent.parent / "README.md"

SHELLS = [shell for shell in ("sh", "bash") if shutil.which(shell)]


def readme_function():
    """The orvan_ok function as the README gives it, unindented."""
    text = README.read_text(encoding="utf-8")
    found = re.search(r"^    orvan_ok\(\) \{\n.*?^    \}\n", text, re.MULTILINE | re.DOTALL)
    if not found:
        raise AssertionError("README.md gives no orvan_ok function")
    return "\n".join(line[4:] for line in found.group(0).splitlines()) + "\n"


def readme_loop():
    """The README's loop over files, unindented, running $ORVAN_EN."""
    text = README.read_text(encoding="utf-8")
    found = re.search(r"^    for f in .*?^    done\n", text, re.MULTILINE | re.DOTALL)
    if not found:
        raise AssertionError("README.md gives no loop over files")
    loop = "\n".join(line[4:] for line in found.group(0).splitlines()) + "\n"
    return loop.replace("orvan_ok orvan-en ", 'orvan_ok "$ORVAN_EN" ')


@windows_lacks("POSIX shell to run the README's function in")
class Scripting(ScratchFolderTest):
    SCRATCH_PREFIX = "orvan-script-"
    SCRATCH_FILES = {"office.par": b"-a the office secret\n-l 3000\n-k office.key\n", "empty.par": b"",
                     "letter.txt": b"Dear Anna,\n" * 100}

    def setUp(self):
        super().setUp()
        self.function = readme_function()

    def shell(self, script, *arguments, shell="sh", stdin=None):
        """Runs `script` after the README's function, with ORVAN_EN and
        ORVAN_DE set; returns (status, stdout bytes)."""
        environment = dict(os.environ, ORVAN_EN=edition("en"), ORVAN_DE=edition("de"))
        done = subprocess.run([shell, "-c", self.function + script, shell, *arguments],
                              cwd=self.folder, env=environment, input=stdin,
                              capture_output=True, timeout=60, check=False)
        self.assertEqual(done.stderr, b"")
        return done.returncode, done.stdout

    def orvan_ok(self, language, *arguments, shell="sh"):
        status, out = self.shell('orvan_ok "$@"', edition(language), *arguments, shell=shell)
        _, direct, _ = run_in(self.folder, language, arguments)
        # The function shows the program's lines as they were.
        self.assertEqual(out, direct)
        return status

    def test_the_function_tells_success_from_failure(self):
        for shell in SHELLS:
            for language in ("en", "de"):
                with self.subTest(shell=shell, language=language):
                    cases = [
                        (0, ["-m", "-p", "office.par"]),
                        (0, ["-e", "-p", "office.par", "-f", "letter.txt", "-c", "letter.crypt"]),
                        (0, ["-d", "-p", "office.par", "-c", "letter.crypt", "-f", "back.txt"]),
                        (0, ["-d", "-p", "office.par", "-c", "letter.crypt", "-f", "/dev/null"]),
                        # The working mode failed: status 12, an error line or "CRC wrong!".
                        (1, ["-m", "-p", "empty.par", "-k", "other.key"]),
                        (1, ["-e", "-p", "office.par", "-f", "missing.txt", "-c", "x.crypt"]),
                        (1, ["-d", "-p", "office.par", "-c", "letter.txt", "-f", "x.txt"]),
                        # The command line or the parameter file was wrong.
                        (1, ["-d", "-p", "missing.par", "-c", "letter.crypt", "-f", "y.txt"]),
                        (1, ["-x", "-e", "-p", "office.par", "-f", "letter.txt", "-c", "z.crypt"]),
                    ]
                    for expected, arguments in cases:
                        self.assertEqual(self.orvan_ok(language, *arguments, shell=shell), expected,
                                         arguments)
                    self.assertEqual(self.read("back.txt"), self.read("letter.txt"))

    def test_the_function_under_set_eu(self):
        # A run's status 12 must not end the script; a failed working mode
        # ends it only where the script does not test the result.
        script = ('set -eu\n'
                  'orvan_ok "$ORVAN_EN" -m -p office.par\n'
                  'orvan_ok "$ORVAN_EN" -e -p office.par -f letter.txt -c letter.crypt\n'
                  'if orvan_ok "$ORVAN_EN" -e -p office.par -f missing.txt -c x.crypt; then echo wrong; fi\n'
                  'echo tested\n'
                  'orvan_ok "$ORVAN_DE" -d -p office.par -c letter.txt -f x.txt\n'
                  'echo not reached\n')
        for shell in SHELLS:
            with self.subTest(shell=shell):
                status, out = self.shell(script, shell=shell)
                self.assertEqual(status, 1, out)
                lines = out.decode("latin-1").splitlines()
                self.assertIn(text("en", "key_file_created"), lines)
                self.assertIn(text("en", "file_encrypted"), lines)
                self.assertIn("tested", lines)
                self.assertNotIn("wrong", lines)
                self.assertNotIn("not reached", lines)
                self.assertTrue(os.path.exists(self.path("letter.crypt")))

    def test_a_run_ended_by_a_signal_gives_128_and_its_number(self):
        # A key file long enough for the run to be under way when the
        # signal comes; the shell's own "Terminated" goes to /dev/null.
        for shell in SHELLS:
            with self.subTest(shell=shell):
                status, out = self.shell('"$ORVAN_EN" -m -p office.par -k big.key -l 1000000000 >/dev/null &\n'
                                         'sleep 0.5\nkill -TERM $!\n{ wait $! || echo "status $?"; } 2>/dev/null\n',
                                         shell=shell)
                self.assertEqual(out, b"status 143\n")
                self.assertEqual(sorted(os.listdir(self.folder)), ["empty.par", "letter.txt", "office.par"])

    def test_a_crypted_file_checked_into_dev_null(self):
        self.assertEqual(self.orvan_ok("en", "-m", "-p", "office.par"), 0)
        self.assertEqual(self.orvan_ok("en", "-e", "-p", "office.par", "-f", "letter.txt",
                                       "-c", "letter.crypt"), 0)
        before = sorted(os.listdir(self.folder))
        self.assertEqual(self.orvan_ok("en", "-d", "-p", "office.par", "-c", "letter.crypt",
                                       "-f", "/dev/null"), 0)
        self.assertEqual(sorted(os.listdir(self.folder)), before)
        # A changed body shows.
        crypted = bytearray(self.read("letter.crypt"))
        crypted[-1] ^= 1
        self.write("letter.crypt", bytes(crypted))
        self.assertEqual(self.orvan_ok("en", "-d", "-p", "office.par", "-c", "letter.crypt",
                                       "-f", "/dev/null"), 1)

    def test_the_pipelines(self):
        # The README's two command lines, with `cat` in place of the pager
        # and a folder's worth of text in place of tar.
        status, _ = self.shell('"$ORVAN_EN" -m -p office.par')
        self.assertEqual(status, 12)
        letters = self.read("letter.txt") * 50
        status, out = self.shell('"$ORVAN_EN" -e -p office.par -f /dev/stdin -c letters.tar.crypt',
                                 stdin=letters)
        self.assertTrue(out.endswith(b"\n" + printed("en", "file_encrypted")), out)
        status, out = self.shell('"$ORVAN_EN" -d -p office.par -c letters.tar.crypt '
                                 "-f /dev/fd/3 3>&1 >/dev/null | cat")
        self.assertEqual(status, 0)
        self.assertEqual(out, letters)
        # The messages, sent to a log instead, tell that the CRC-32 matched.
        status, out = self.shell('"$ORVAN_EN" -d -p office.par -c letters.tar.crypt '
                                 "-f /dev/fd/3 3>&1 >decrypt.log | cat")
        self.assertEqual(out, letters)
        self.assertTrue(self.read("decrypt.log").endswith(b"\n" + printed("en", "crc_ok")))

    def test_the_loop_over_files(self):
        # With a key file of 1 MB, two of the six files share their offsets
        # (their first 16 bytes) with a probability below 2e-11.
        self.assertEqual(self.orvan_ok("en", "-m", "-p", "office.par", "-l", "1000000"), 0)
        names = ["n%d.txt" % number for number in range(6)]
        for name in names:
            self.write(name, name.encode() * 300)
        status, _ = self.shell(readme_loop())
        self.assertEqual(status, 0)
        starts = set()
        for name in names:
            starts.add(self.read(name + ".crypt")[:16])
            self.assertEqual(self.orvan_ok("en", "-d", "-p", "office.par", "-c", name + ".crypt",
                                           "-f", "back.txt"), 0)
            self.assertEqual(self.read("back.txt"), self.read(name))
        self.assertEqual(len(starts), len(names))

    def test_an_authentication_in_code_page_850(self):
        if subprocess.run(["iconv", "-t", "CP850"], input=b"", capture_output=True,
                          check=False).returncode != 0:
            self.skipTest("iconv cannot convert to CP850 here")
        status, out = self.shell(
            "printf -- '-a %s\\n' 'Schlüssel' | iconv -t CP850 >dos.par\n"
            '"$ORVAN_EN" -m -p dos.par -k office.key -l 100000\n')
        self.assertEqual(status, 12)
        self.assertIn(b"\n" + printed("en", ("echo_authentication", "*" * 9)), out)
        run_in(self.folder, "en", ["-m", "-p", "office.par", "-a", b"Schl\x81ssel", "-k", "byte.key", "-l", "100000"])
        self.assertEqual(self.read("office.key"), self.read("byte.key"))
        status, out = self.shell('"$ORVAN_EN" -m -p office.par -a "Schlüssel" -k utf8.key')
        self.assertIn(b"\n" + printed("en", ("echo_authentication", "*" * 10)), out)
        self.assertNotEqual(self.read("utf8.key")[:2000], self.read("office.key")[:2000])


if __name__ == "__main__":
    unittest.main()
