#!/usr/bin/env python3
"""The programs built for this system and the Windows programs, on the same
inputs: key files of -m, crypted files of -e made in the same second of the
same local clock, and decryption of each one's crypted files by the other,
with and without -f. Every file must be byte for byte the same.

The native programs come from ORVAN_NATIVE_EN and ORVAN_NATIVE_DE, the
Windows ones from ORVAN_EN and ORVAN_DE (run through ORVAN_RUNNER).
"""

import os
import pathlib
import random
import shutil
import subprocess
import tempfile
import time
import unittest

from orvan_testlib import command, console_text

NATIVE = {edition: os.environ.get("ORVAN_NATIVE_" + edition.upper(), "") for edition in ("en", "de")}
WINDOWS = {edition: os.environ.get("ORVAN_" + edition.upper(), "") for edition in ("en", "de")}
RUNNER = os.environ.get("ORVAN_RUNNER")

# A zone east of UTC by a part of an hour, and UTC itself: the offsets of
# -e are drawn from the local clock's seconds.
ZONES = ("Asia/Kolkata", "UTC")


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
        for programs in (NATIVE, WINDOWS):
            for edition, program in programs.items():
                if not os.path.isfile(program):
                    self.fail(f"no program for {edition}: {program!r}")
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="orvan-cross-"))
        self.addCleanup(shutil.rmtree, self.folder, True)
        (self.folder / "params").write_bytes(b"")

    def run_program(self, system, edition, arguments, folder, zone="UTC"):
        program = (NATIVE if system == "native" else WINDOWS)[edition]
        full = command(program, *arguments, "-p", str(self.folder / "params")) if system == "windows" \
            else [program, *arguments, "-p", str(self.folder / "params")]
        done = subprocess.run(full, cwd=folder, capture_output=True, timeout=120,
                              env=dict(os.environ, TZ=zone), check=False)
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
                    self.assertIn("The key file was created!", lines)
                made = (native / "KEY").read_bytes()
                with self.subTest(authentication=authentication, length=length):
                    self.assertEqual(len(made), max(length, 2000))
                    self.assertEqual((windows / "KEY").read_bytes(), made)

    def encrypt_in_one_second(self, folders, plain, zone):
        """Encrypts `plain` into CRYPTED with both systems' programs within
        one second of the clock, well clear of its ends (a program may read
        a clock that lags the test's by some milliseconds), trying again
        when the runs did not fit."""
        for _ in range(10):
            now = time.time()
            if not 0.05 <= now % 1 < 0.5:
                time.sleep((1.05 - now % 1) % 1)
            before = time.time()
            for system, folder in folders:
                status, lines = self.run_program(system, "de", ["-e", "-f", plain, "-c", "CRYPTED", "-k", "KEY"],
                                                 folder, zone)
                self.assertEqual(status, 12)
                self.assertIn("Die Datei wurde verschluesselt!", lines)
            after = time.time()
            if int(after) == int(before) and after % 1 < 0.95:
                return
        self.fail("no two runs within one second")

    def test_crypted_files_are_the_same_and_each_reads_the_other(self):
        native, windows = self.scratch("native"), self.scratch("windows")
        folders = (("native", native), ("windows", windows))
        key = random.Random(5).randbytes(50_000)
        for zone in ZONES:
            for name, content in plain_files().items():
                with self.subTest(zone=zone, plain=name):
                    for _, folder in folders:
                        (folder / "KEY").write_bytes(key)
                        (folder / name).write_bytes(content)
                    self.encrypt_in_one_second(folders, name, zone)
                    crypted = (native / "CRYPTED").read_bytes()
                    self.assertEqual(len(crypted), 25 + len(name.encode()) + len(content))
                    self.assertEqual((windows / "CRYPTED").read_bytes(), crypted)
                    self.check_decryption_across(crypted, name, content, zone)

    def check_decryption_across(self, crypted, name, content, zone):
        """Each system decrypts the other's crypted file (the same bytes),
        into a named plain file and into the name the header stores."""
        for system in ("native", "windows"):
            for plain_given in (True, False):
                folder = self.folder / f"decrypt-{system}-{plain_given}"
                folder.mkdir()
                (folder / "KEY").write_bytes((self.folder / "native" / "KEY").read_bytes())
                (folder / "CRYPTED").write_bytes(crypted)
                arguments = ["-d", "-c", "CRYPTED", "-k", "KEY"] + (["-f", "OUT"] if plain_given else [])
                status, lines = self.run_program(system, "en", arguments, folder, zone)
                with self.subTest(system=system, plain_given=plain_given):
                    self.assertEqual(status, 12)
                    self.assertEqual(lines[-2:], ["CRC ok!", ""], lines)
                    self.assertEqual((folder / ("OUT" if plain_given else name)).read_bytes(), content)
                    self.assertEqual((folder / "CRYPTED").read_bytes(), crypted)
                    self.assertEqual(len(os.listdir(folder)), 3)
                shutil.rmtree(folder)


if __name__ == "__main__":
    unittest.main(verbosity=2)
