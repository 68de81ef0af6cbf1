#!/usr/bin/env python3
"""The programs built for this system and the Windows programs, on the same
inputs: key files of -m, crypted files of -e made with the same offsets
(given to both systems' test builds), and decryption of each one's crypted
files by the other, with and without -f. Every file must be byte for byte
the same.

The native programs come from ORVAN_NATIVE_EN and ORVAN_NATIVE_DE, their
test builds from ORVAN_NATIVE_GIVEN_OFFSETS_EN and _DE; the Windows ones
from ORVAN_EN, ORVAN_DE, ORVAN_GIVEN_OFFSETS_EN and _DE (run through
ORVAN_RUNNER).
"""

import os
import pathlib
import random
import shutil
import subprocess
import tempfile
import unittest

from orvan_testlib import GIVEN_OFFSETS_PROGRAMS, PROGRAMS, built_programs, command, console_text, text

NATIVE = built_programs("ORVAN_NATIVE_")
WINDOWS = PROGRAMS
NATIVE_GIVEN = built_programs("ORVAN_NATIVE_GIVEN_OFFSETS_")
WINDOWS_GIVEN = GIVEN_OFFSETS_PROGRAMS
RUNNER = os.environ.get("ORVAN_RUNNER")

KEY_LENGTH = 50_000
# The offsets of the crypted files, one pair for each plain file: both ends
# of the key file and some between.
OFFSETS = ((0, 0), (KEY_LENGTH - 256, KEY_LENGTH - 1376), (1234, 56), (48_000, 0), (7, 30_000))


def authentications():
    rng = random.Random(3)
    yield "a"
    yield "secret"
    for length in (15, 16, 85, 86, 255):
        yield "".join(rng.choice("abcdefghijklmnopqrstuvwxyz0123456789 ") for _ in range(length))
    yield "Gr\u00fc\u00dfe \u20ac"  # bytes above 127, as UTF-8


def plain_files():
    rng = random.Random(4)
    return {
        "EMPTY": b"",
        "LINES.TXT": b"one\r\ntwo\nthree\rfour\x1a five\r\n" * 2 + b"\x1a",
        "BAIT.BIN": (b"\r\n\x1a\n" * 16),
        "RANDOM.BIN": rng.randbytes(200_000),
        "Gr\u00fc\u00dfe.txt": b"names are UTF-8\n",
    }


class CrossSystem(unittest.TestCase):

    def setUp(self):
        for programs in (NATIVE, WINDOWS, NATIVE_GIVEN, WINDOWS_GIVEN):
            for edition, program in programs.items():
                if not os.path.isfile(program):
                    self.fail(f"no program for {edition}: {program!r}")
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="orvan-cross-"))
        self.addCleanup(shutil.rmtree, self.folder, True)
        (self.folder / "params").write_bytes(b"")

    def run_program(self, system, edition, arguments, folder, offsets=None):
        """Runs one system's program, or with `offsets` its test build, which
        encrypts with those offsets."""
        if offsets is None:
            program = (NATIVE if system == "native" else WINDOWS)[edition]
            environment = os.environ
        else:
            program = (NATIVE_GIVEN if system == "native" else WINDOWS_GIVEN)[edition]
            environment = dict(os.environ, ORVAN_GIVEN_OFFSETS="%d %d" % offsets)
        full = command(program, *arguments, "-p", str(self.folder / "params")) if system == "windows" \
            else [program, *arguments, "-p", str(self.folder / "params")]
        done = subprocess.run(full, cwd=folder, capture_output=True, timeout=120, env=environment, check=False)
        self.assertEqual(done.stderr, b"", arguments)
        output = console_text(done.stdout) if system == "windows" else done.stdout
        return done.returncode, output.decode("utf-8", "replace").split("\n")

    def scratch(self, name):
        folder = self.folder / name
        folder.mkdir()
        return folder

    def test_key_files_are_the_same(self):
        native, windows = self.scratch("native"), self.scratch("windows")
        for authentication in authentications():
            for length in (0, 2001, 70_000, 100_000):
                arguments = ["-m", "-a", authentication, "-l", str(length), "-k", "KEY"]
                for system, folder in (("native", native), ("windows", windows)):
                    status, lines = self.run_program(system, "en", arguments, folder)
                    self.assertEqual(status, 12)
                    self.assertIn(text("en", "key_file_created"), lines)
                made = (native / "KEY").read_bytes()
                with self.subTest(authentication=authentication, length=length):
                    self.assertEqual(len(made), max(length, 2000))
                    self.assertEqual((windows / "KEY").read_bytes(), made)

    def test_crypted_files_are_the_same_and_each_reads_the_other(self):
        native, windows = self.scratch("native"), self.scratch("windows")
        key = random.Random(5).randbytes(KEY_LENGTH)
        for offsets, (name, content) in zip(OFFSETS, plain_files().items(), strict=True):
            with self.subTest(offsets=offsets, plain=name):
                for system, folder in (("native", native), ("windows", windows)):
                    (folder / "KEY").write_bytes(key)
                    (folder / name).write_bytes(content)
                    status, lines = self.run_program(system, "de", ["-e", "-f", name, "-c", "CRYPTED",
                                                                    "-k", "KEY"], folder, offsets)
                    self.assertEqual(status, 12)
                    self.assertIn(text("de", "file_encrypted"), lines)
                crypted = (native / "CRYPTED").read_bytes()
                self.assertEqual(len(crypted), 25 + len(name.encode()) + len(content))
                self.assertEqual((windows / "CRYPTED").read_bytes(), crypted)
                self.check_decryption_across(crypted, name, content)

    def check_decryption_across(self, crypted, name, content):
        """Each system decrypts the other's crypted file (the same bytes),
        into a named plain file and into the name the header stores."""
        for system in ("native", "windows"):
            for plain_given in (True, False):
                folder = self.folder / f"decrypt-{system}-{plain_given}"
                folder.mkdir()
                (folder / "KEY").write_bytes((self.folder / "native" / "KEY").read_bytes())
                (folder / "CRYPTED").write_bytes(crypted)
                arguments = ["-d", "-c", "CRYPTED", "-k", "KEY"] + (["-f", "OUT"] if plain_given else [])
                status, lines = self.run_program(system, "en", arguments, folder)
                with self.subTest(system=system, plain_given=plain_given):
                    self.assertEqual(status, 12)
                    self.assertEqual(lines[-2:], [text("en", "crc_ok"), ""], lines)
                    self.assertEqual((folder / ("OUT" if plain_given else name)).read_bytes(), content)
                    self.assertEqual((folder / "CRYPTED").read_bytes(), crypted)
                    self.assertEqual(len(os.listdir(folder)), 3)
                shutil.rmtree(folder)


if __name__ == "__main__":
    unittest.main(verbosity=2)
