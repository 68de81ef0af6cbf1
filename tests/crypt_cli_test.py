#!/usr/bin/env python3
"""Modes -e and -d through the built programs of both editions.

Usage: ORVAN_EN=program ORVAN_DE=program crypt_cli_test.py [unittest options]
"""

import os
import re
import shutil
import signal
import subprocess
import threading
import unittest

from orvan_testlib import (GIVEN_OFFSETS_PROGRAMS, ON_WINDOWS, PROGRAMS, OtherUser, ScratchFolderTest, command,
                           console_text, edition, limit_file_size, needs_another_user, run_in, run_on_terminal, text,
                           text_pattern, windows_lacks)


ECHO_LINES = 4  # crypted, plain, key and parameter file


class CryptCli(ScratchFolderTest):
    SCRATCH_PREFIX = "orvan-cli-"
    SCRATCH_FILES = {"P.PAR": b""}

    def setUp(self):
        super().setUp()
        self.key = os.urandom(5000)
        self.write("KEY", self.key)

    def run_mode(self, edition, args, cwd=None, preexec=None, prefix=(), programs=PROGRAMS, env=None):
        """Runs one edition in the folder (or `cwd` inside it), after the
        command words of `prefix`; returns the lines after the parameter echo."""
        result = subprocess.run(
            [*prefix, *command(programs[edition], *args, "-p", os.path.join(self.folder, "P.PAR"))],
            cwd=self.path(cwd) if cwd else self.folder,
            stdout=subprocess.PIPE,
            preexec_fn=preexec,
            env=env,
            timeout=120,
            check=False,
        )
        self.assertEqual(result.returncode, 12, result.stdout)
        lines = console_text(result.stdout).decode("latin-1").splitlines()
        self.assertGreaterEqual(len(lines), ECHO_LINES, lines)
        return lines[ECHO_LINES:]

    def encrypt(self, edition, plain, crypted, key="KEY", **kw):
        return self.run_mode(edition, ["-e", "-f", plain, "-c", crypted, "-k", key], **kw)

    def decrypt(self, edition, crypted, plain=None, key="KEY", **kw):
        args = ["-d", "-c", crypted, "-k", key]
        if plain is not None:
            args += ["-f", plain]
        return self.run_mode(edition, args, **kw)

    def texts(self, edition, *identifiers):
        return [text(edition, identifier) for identifier in identifiers]

    def test_round_trips_within_and_across_editions(self):
        for size in (0, 1, 280, 281, 70000):
            plain = os.urandom(size)
            for writer, reader in (("en", "en"), ("de", "de"), ("en", "de"), ("de", "en")):
                with self.subTest(size=size, writer=writer, reader=reader):
                    self.write("LETTER.TXT", plain)
                    self.assertEqual(self.encrypt(writer, "LETTER.TXT", "C.CRY"),
                                     self.texts(writer, "please_wait", "file_encrypted"))
                    crypted = self.read("C.CRY")
                    self.assertEqual(len(crypted), 25 + 10 + size)
                    os.remove(self.path("LETTER.TXT"))
                    # No plain path: the stored name, in the current folder.
                    os.makedirs(self.path("out"), exist_ok=True)
                    self.assertEqual(self.decrypt(reader, "../C.CRY", key="../KEY", cwd="out"),
                                     self.texts(reader, "please_wait", "file_decrypted", "crc_ok"))
                    self.assertEqual(self.read("out/LETTER.TXT"), plain)
                    self.assertEqual(self.read("C.CRY"), crypted)
                    os.remove(self.path("out/LETTER.TXT"))

    def test_line_ends_and_ctrl_z_are_bytes_like_any_other(self):
        # Text mode would add a CR to each LF, drop CRs or stop at the first
        # Ctrl-Z; the CRC over the same mangled bytes would still say "ok".
        plain = b"line\r\n\x1aafter ctrl-z\n\r\n\x1a" * 2 + b"\r\n\x1a\x1a"
        plain += b"\n" * (64 - len(plain))
        self.write("BAIT.TXT", plain)
        self.encrypt("en", "BAIT.TXT", "BAIT.CRY")
        self.assertEqual(len(self.read("BAIT.CRY")), 25 + 8 + 64)
        self.assertEqual(self.decrypt("en", "BAIT.CRY", "OUT.TXT"),
                         self.texts("en", "please_wait", "file_decrypted", "crc_ok"))
        self.assertEqual(self.read("OUT.TXT"), plain)

    def test_existing_outputs_are_replaced(self):
        self.write("P.TXT", b"new plain")
        self.write("C.CRY", b"an older crypted file, another file than the plain file" * 100)
        self.assertEqual(self.encrypt("en", "P.TXT", "C.CRY"), self.texts("en", "please_wait", "file_encrypted"))
        self.assertEqual(len(self.read("C.CRY")), 25 + 5 + 9)
        self.write("OUT.TXT", b"an older plain file" * 100)
        self.assertEqual(self.decrypt("de", "C.CRY", "OUT.TXT"),
                         self.texts("de", "please_wait", "file_decrypted", "crc_ok"))
        self.assertEqual(self.read("OUT.TXT"), b"new plain")
        self.assertEqual(sorted(os.listdir(self.folder)), ["C.CRY", "KEY", "OUT.TXT", "P.PAR", "P.TXT"])

    def test_one_byte_file_gives_31_bytes_that_decryption_leaves_alone(self):
        self.write("A.TXT", b"A")
        self.encrypt("en", "A.TXT", "A.CRY")
        crypted = self.read("A.CRY")
        self.assertEqual(len(crypted), 31)
        self.assertEqual(self.decrypt("en", "A.CRY", "B.TXT"),
                         self.texts("en", "please_wait", "file_decrypted", "crc_ok"))
        self.assertEqual(self.read("B.TXT"), b"A")
        self.assertEqual(self.read("A.CRY"), crypted)

    def test_stored_name_with_a_slash_lands_in_the_current_folder(self):
        self.write("DATA/X.TXT", b"slash")
        self.encrypt("en", "DATA/X.TXT", "X.CRY")
        os.remove(self.path("DATA/X.TXT"))
        self.assertEqual(self.decrypt("de", "X.CRY"), self.texts("de", "please_wait", "file_decrypted", "crc_ok"))
        self.assertEqual(self.read("X.TXT"), b"slash")
        self.assertEqual(os.listdir(self.path("DATA")), [])

    def test_a_stored_name_never_replaces_an_existing_file(self):
        # Run in the home folder, a crypted file that stores ".bashrc" or the
        # name of a file there must not decide what is replaced.
        self.write("letter.txt", b"new")
        self.encrypt("en", "letter.txt", "letter.crypt")
        self.write("letter.txt", b"the user's own letter")
        for edition in ("en", "de"):
            self.assertEqual(self.decrypt(edition, "letter.crypt"), [text(edition, "plain_file_exists", "letter.txt")])
            self.assertEqual(self.read("letter.txt"), b"the user's own letter")
        self.assertEqual(self.decrypt("en", "letter.crypt", "letter.txt"),
                         self.texts("en", "please_wait", "file_decrypted", "crc_ok"))
        self.assertEqual(self.read("letter.txt"), b"new")

        self.write(".bashrc", b"new")
        self.encrypt("de", ".bashrc", "hidden.crypt")
        self.write(".bashrc", b"the user's own settings")
        for edition in ("en", "de"):
            self.assertEqual(self.decrypt(edition, "hidden.crypt"),
                             [text(edition, "plain_file_not_opened"), text(edition, "stored_name_shown", ".bashrc")])
        self.assertEqual(self.read(".bashrc"), b"the user's own settings")

    def test_key_file_of_1375_bytes_is_refused_and_keeps_the_crypted_path(self):
        self.write("P.TXT", b"plain")
        self.write("SHORT", self.key[:1375])
        self.write("OLD.CRY", b"old")
        for edition in ("en", "de"):
            self.assertEqual(self.encrypt(edition, "P.TXT", "OLD.CRY", key="SHORT"),
                             self.texts(edition, "key_file_short_encrypt"))
            self.assertEqual(self.read("OLD.CRY"), b"old")
        self.write("EXACT", self.key[:1376])
        self.assertEqual(self.encrypt("en", "P.TXT", "OLD.CRY", key="EXACT"),
                         self.texts("en", "please_wait", "file_encrypted"))

    def test_wrong_key_file_is_refused_before_anything_is_made(self):
        self.write("P.TXT", os.urandom(3000))
        self.encrypt("en", "P.TXT", "C.CRY")
        crypted = self.read("C.CRY")
        self.write("OTHER", os.urandom(5000))
        self.write("OUT", b"precious")
        before = sorted(os.listdir(self.folder))
        for edition in ("en", "de"):
            for plain in ("OUT", None):
                with self.subTest(edition=edition, plain=plain):
                    self.assertEqual(self.decrypt(edition, "C.CRY", plain, key="OTHER"),
                                     self.texts(edition, "wrong_key_or_damaged"))
                    self.assertEqual(self.read("C.CRY"), crypted)
                    self.assertEqual(self.read("OUT"), b"precious")
                    self.assertEqual(sorted(os.listdir(self.folder)), before)

    def test_damaged_crypted_file_keeps_an_existing_plain_file(self):
        plain = os.urandom(100_000)
        self.write("P.TXT", plain)
        self.encrypt("en", "P.TXT", "C.CRY")
        damaged = bytearray(self.read("C.CRY"))
        damaged[-500] ^= 0x40
        self.write("C.CRY", bytes(damaged))
        for edition in ("en", "de"):
            with self.subTest(edition=edition):
                self.write("P.TXT", b"the earlier draft")
                self.assertEqual(self.decrypt(edition, "C.CRY", "P.TXT"),
                                 self.texts(edition, "please_wait", "file_decrypted", "crc_wrong", "plain_file_kept"))
                self.assertEqual(self.read("P.TXT"), b"the earlier draft")
                # Into a new name the damaged content can still be looked at.
                self.assertEqual(self.decrypt(edition, "C.CRY", "NEW." + edition),
                                 self.texts(edition, "please_wait", "file_decrypted", "crc_wrong"))
                self.assertEqual(self.read("NEW." + edition)[-500] ^ 0x40, plain[-500])
        self.assertEqual(sorted(os.listdir(self.folder)), ["C.CRY", "KEY", "NEW.de", "NEW.en", "P.PAR", "P.TXT"])

    def test_required_key_length_is_named(self):
        self.write("P.TXT", os.urandom(3000))
        self.encrypt("en", "P.TXT", "C.CRY")
        self.write("CUT", self.key[:1376])
        lines = self.decrypt("de", "C.CRY", "OUT", key="CUT")
        if lines != self.texts("de", "please_wait", "file_decrypted", "crc_ok"):
            # The offsets drawn need more than 1376 bytes.
            self.assertEqual(len(lines), 1)
            needed = int(re.fullmatch(text_pattern("de", "key_file_short_decrypt"), lines[0]).group(1))
            self.assertGreater(needed, 1376)
            self.assertLessEqual(needed, 5000)
            self.write("CUT", self.key[:needed])
            self.assertEqual(self.decrypt("de", "C.CRY", "OUT", key="CUT"),
                             self.texts("de", "please_wait", "file_decrypted", "crc_ok"))
            self.write("CUT", self.key[:needed - 1])
            self.assertEqual(len(self.decrypt("de", "C.CRY", "OUT2", key="CUT")), 1)
            self.assertFalse(os.path.exists(self.path("OUT2")))

    def test_encryptions_in_a_loop_take_other_key_material_each(self):
        # The first 16 bytes of a crypted file are its offsets, encrypted
        # with the same keystream for every file of one key file. With a key
        # file of 1 MB, two fair draws of both offsets agree with probability
        # below 1.1e-12, so that 24 files share a pair with probability below
        # 3e-10.
        self.write("BIG.KEY", os.urandom(1 << 20))
        self.write("P.TXT", os.urandom(1000))
        starts = set()
        for run in range(24):
            edition = ("en", "de")[run % 2]
            self.assertEqual(self.encrypt(edition, "P.TXT", "C%d" % run, key="BIG.KEY"),
                             self.texts(edition, "please_wait", "file_encrypted"))
            starts.add(self.read("C%d" % run)[:16])
        self.assertEqual(len(starts), 24)
        self.assertEqual(self.decrypt("en", "C23", "OUT", key="BIG.KEY"),
                         self.texts("en", "please_wait", "file_decrypted", "crc_ok"))
        self.assertEqual(self.read("OUT"), self.read("P.TXT"))

    def test_no_random_numbers_no_crypted_file(self):
        # The test builds' random source fails without two offsets given.
        self.write("P.TXT", b"plain")
        self.write("OLD.CRY", b"old")
        for edition in ("en", "de"):
            for given in (None, "12", "12 x", "1 2 3"):
                env = {k: v for k, v in os.environ.items() if k != "ORVAN_GIVEN_OFFSETS"}
                if given is not None:
                    env["ORVAN_GIVEN_OFFSETS"] = given
                for crypted in ("OLD.CRY", "NEW.CRY"):
                    with self.subTest(edition=edition, given=given, crypted=crypted):
                        self.assertEqual(self.encrypt(edition, "P.TXT", crypted, programs=GIVEN_OFFSETS_PROGRAMS,
                                                      env=env),
                                         self.texts(edition, "random_numbers_not_drawn"))
                        self.assertEqual(sorted(os.listdir(self.folder)), ["KEY", "OLD.CRY", "P.PAR", "P.TXT"])
                        self.assertEqual(self.read("OLD.CRY"), b"old")

    def test_same_file_is_refused(self):
        self.write("P.TXT", b"keep me")
        os.makedirs(self.path("sub"))
        # Windows also finds a file by other letter cases and through "\\".
        same = ["./P.TXT", "sub/../P.TXT"] + (["p.txt", ".\\P.TXT", "sub\\..\\P.txt"] if ON_WINDOWS else [])
        for name in same:
            self.assertEqual(self.encrypt("en", "P.TXT", name), self.texts("en", "same_file"), name)
            self.assertEqual(self.read("P.TXT"), b"keep me")
        self.encrypt("en", "P.TXT", "C.CRY")
        crypted = self.read("C.CRY")
        self.assertEqual(self.decrypt("de", "C.CRY", "KEY"), self.texts("de", "same_file"))
        self.assertEqual(self.read("KEY"), self.key)
        self.assertEqual(self.read("C.CRY"), crypted)

    @windows_lacks("file-size limit; the unit tests fail writes through the file layer instead")
    def test_write_failure_from_a_file_size_limit(self):
        limit = 100_000
        plain = os.urandom(300_000)
        self.write("BIG.BIN", plain)
        self.write("OLD.CRY", b"old")
        for edition in ("en", "de"):
            self.assertEqual(self.encrypt(edition, "BIG.BIN", "OLD.CRY",
                                          preexec=limit_file_size(limit)),
                             self.texts(edition, "please_wait", "crypted_file_not_written", "reason_file_too_large"))
            self.assertEqual(self.read("OLD.CRY"), b"old")
        self.encrypt("en", "BIG.BIN", "BIG.CRY")
        crypted = self.read("BIG.CRY")
        os.remove(self.path("BIG.BIN"))
        before = sorted(os.listdir(self.folder))
        for edition in ("en", "de"):
            self.assertEqual(self.decrypt(edition, "BIG.CRY", preexec=limit_file_size(limit)),
                             self.texts(edition, "please_wait", "plain_file_not_written", "reason_file_too_large"))
            self.assertEqual(sorted(os.listdir(self.folder)), before)
            self.assertEqual(self.read("BIG.CRY"), crypted)

    def run_with_pipes(self, edition, args, stdin=b"", cwd=None):
        """Runs one edition with `stdin` through a pipe on standard input and
        a pipe as descriptor 3, in the folder `cwd` of the scratch folder;
        returns the lines after the echo and the bytes that came out of
        descriptor 3."""
        read_end, write_end = os.pipe()
        received = bytearray()

        def collect():
            with os.fdopen(read_end, "rb") as stream:
                while chunk := stream.read(65536):
                    received.extend(chunk)

        collector = threading.Thread(target=collect)
        collector.start()
        try:
            # The shell moves the pipe to descriptor 3.
            process = subprocess.Popen(
                ["sh", "-c", 'exec "$@" 3>&%d %d>&-' % (write_end, write_end), "sh",
                 PROGRAMS[edition]] + args + ["-p", os.path.join(self.folder, "P.PAR")],
                cwd=self.path(cwd) if cwd else self.folder, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                pass_fds=(write_end,))
        finally:
            os.close(write_end)
        try:
            out, _ = process.communicate(stdin, timeout=120)
        except BrokenPipeError:
            out = process.stdout.read()
            process.wait(timeout=120)
        collector.join(timeout=120)
        self.assertEqual(process.returncode, 12, out)
        return out.decode("latin-1").splitlines()[ECHO_LINES:], bytes(received)

    @windows_lacks("/dev/stdin")
    def test_plain_file_from_standard_input(self):
        plain = os.urandom(300_000)
        for edition in ("en", "de"):
            with self.subTest(edition=edition):
                lines, _ = self.run_with_pipes(edition, ["-e", "-f", "/dev/stdin", "-c", "C.CRY",
                                                         "-k", "KEY"], stdin=plain)
                self.assertEqual(lines, self.texts(edition, "please_wait", "file_encrypted"))
                self.assertEqual(self.decrypt(edition, "C.CRY", "OUT"),
                                 self.texts(edition, "please_wait", "file_decrypted", "crc_ok"))
                self.assertEqual(self.read("OUT"), plain)
                # Stored as "/dev/stdin", it lands as "stdin" without -f.
                os.makedirs(self.path("out"), exist_ok=True)
                self.assertEqual(self.decrypt(edition, "../C.CRY", key="../KEY", cwd="out"),
                                 self.texts(edition, "please_wait", "file_decrypted", "crc_ok"))
                self.assertEqual(os.listdir(self.path("out")), ["stdin"])
                os.remove(self.path("out/stdin"))

    @windows_lacks("/dev/stdin")
    def test_crypted_file_from_standard_input(self):
        # Read once from start to end: a pipe decrypts, into a named plain
        # file, into the stored name, and into another pipe. Sizes: a body
        # inside the header's first read, one chunk and a few more.
        for size in (10, 65536, 300_000):
            plain = os.urandom(size)
            self.write("P.TXT", plain)
            for edition in ("en", "de"):
                with self.subTest(edition=edition, size=size):
                    self.assertEqual(self.encrypt(edition, "P.TXT", "C.CRY"),
                                     self.texts(edition, "please_wait", "file_encrypted"))
                    crypted = self.read("C.CRY")
                    lines, _ = self.run_with_pipes(edition, ["-d", "-c", "/dev/stdin", "-f", "OUT",
                                                             "-k", "KEY"], stdin=crypted)
                    self.assertEqual(lines, self.texts(edition, "please_wait", "file_decrypted", "crc_ok"))
                    self.assertEqual(self.read("OUT"), plain)
                    os.makedirs(self.path("out"), exist_ok=True)
                    lines, _ = self.run_with_pipes(edition, ["-d", "-c", "/dev/stdin", "-k", "../KEY"],
                                                   stdin=crypted, cwd="out")
                    self.assertEqual(lines, self.texts(edition, "please_wait", "file_decrypted", "crc_ok"))
                    self.assertEqual(os.listdir(self.path("out")), ["P.TXT"])
                    self.assertEqual(self.read("out/P.TXT"), plain)
                    os.remove(self.path("out/P.TXT"))
                    lines, received = self.run_with_pipes(edition, ["-d", "-c", "/dev/stdin", "-f", "/dev/fd/3",
                                                                    "-k", "KEY"], stdin=crypted)
                    self.assertEqual(lines, self.texts(edition, "please_wait", "file_decrypted", "crc_ok"))
                    self.assertEqual(received, plain)

    @windows_lacks("/dev/fd/3")
    def test_crypted_file_into_a_pipe(self):
        # A crypted file written in place gets its header first, so the plain
        # file must be a regular file, which is read twice.
        plain = os.urandom(100_000)
        self.write("P.TXT", plain)
        for edition in ("en", "de"):
            with self.subTest(edition=edition):
                lines, crypted = self.run_with_pipes(edition, ["-e", "-f", "P.TXT", "-c", "/dev/fd/3",
                                                               "-k", "KEY"])
                self.assertEqual(lines, self.texts(edition, "please_wait", "file_encrypted"))
                self.write("C.CRY", crypted)
                self.assertEqual(self.decrypt(edition, "C.CRY", "OUT"),
                                 self.texts(edition, "please_wait", "file_decrypted", "crc_ok"))
                self.assertEqual(self.read("OUT"), plain)
                lines, crypted = self.run_with_pipes(edition, ["-e", "-f", "/dev/stdin", "-c",
                                                               "/dev/fd/3", "-k", "KEY"], stdin=plain)
                self.assertEqual(lines, self.texts(edition, "plain_file_not_opened"))
                self.assertEqual(crypted, b"")

    @windows_lacks("SIGSTOP")
    def test_a_plain_file_that_changes_during_the_run_is_not_encrypted(self):
        # Stopped while the crypted file grows, the plain file is appended to
        # or cut: what was read is of no one version of it. The run says so,
        # and an existing crypted file stays as it was.
        start = os.urandom(16 << 20)
        for change in ("grow", "cut"):
            with self.subTest(change=change):
                self.write("CHANGING", start)
                self.write("C.CRY", b"old")
                before = sorted(os.listdir(self.folder))
                process = subprocess.Popen(
                    command(PROGRAMS["en"], "-e", "-f", "CHANGING", "-c", "C.CRY", "-k", "KEY", "-p",
                            os.path.join(self.folder, "P.PAR")), cwd=self.folder, stdout=subprocess.PIPE)
                self.stop_while_writing(process, len(start), inputs=("CHANGING", "KEY", "C.CRY"))
                with open(self.path("CHANGING"), "r+b") as changing:
                    if change == "grow":
                        changing.seek(0, os.SEEK_END)
                        changing.write(b"more")
                    else:
                        changing.truncate(len(start) // 2)
                process.send_signal(signal.SIGCONT)
                output, _ = process.communicate(timeout=120)
                self.assertEqual(console_text(output).decode().splitlines()[ECHO_LINES:],
                                 self.texts("en", "please_wait", "plain_file_changed"))
                self.assertEqual(self.read("C.CRY"), b"old")
                self.assertEqual(sorted(os.listdir(self.folder)), before)

    def test_read_only_crypted_file_of_another_owner_decrypts(self):
        # Run as a user who may only read the crypted file (mode 0444, owned
        # by someone else), in a folder of that user's own.
        plain = os.urandom(3000)
        self.write("P.TXT", plain)
        self.encrypt("en", "P.TXT", "C.CRY")
        crypted = self.read("C.CRY")
        os.chmod(self.path("C.CRY"), 0o444)
        os.mkdir(self.path("out"))
        prefix = []
        programs = PROGRAMS
        if os.geteuid() == 0 and not ON_WINDOWS:
            user = OtherUser.for_test(self)
            user.give(self.path("out"))
            os.chmod(self.folder, 0o755)
            prefix = user.command()
            programs = {edition: user.program(program) for edition, program in PROGRAMS.items()}
        for edition in ("en", "de"):
            self.assertEqual(self.decrypt(edition, "../C.CRY", "B.TXT", key="../KEY", cwd="out",
                                          prefix=prefix, programs=programs),
                             self.texts(edition, "please_wait", "file_decrypted", "crc_ok"))
            self.assertEqual(self.read("out/B.TXT"), plain)
            self.assertEqual(self.read("C.CRY"), crypted)
            os.remove(self.path("out/B.TXT"))

    @windows_lacks("sticky folders and owners of links")
    @needs_another_user
    def test_a_link_planted_in_a_shared_folder_is_not_followed(self):
        # Another user plants links in a sticky folder open to all, as /tmp
        # is, in the hope that a decryption there writes through them.
        plain = os.urandom(3000)
        self.write("P.TXT", plain)
        self.encrypt("en", "P.TXT", "C.CRY")
        self.write("victim/.profile", b"the user's own settings")
        user = OtherUser.for_test(self)
        shared = self.path("shared")
        os.mkdir(shared)
        os.chmod(shared, 0o1777)
        os.chmod(self.folder, 0o755)
        profile = self.path("victim/.profile")
        subprocess.run(user.command("ln", "-s", profile, "out.txt"), cwd=shared, check=True)
        subprocess.run(user.command("ln", "-s", self.path("victim/new"), "new.txt"), cwd=shared, check=True)
        for edition in ("en", "de"):
            for link in ("shared/out.txt", "shared/new.txt"):
                with self.subTest(edition=edition, link=link):
                    self.assertEqual(self.decrypt(edition, "C.CRY", link),
                                     self.texts(edition, "plain_file_not_opened", "reason_permission_denied"))
                    self.assertEqual(self.read("victim/.profile"), b"the user's own settings")
                    self.assertEqual(sorted(os.listdir(self.path("victim"))), [".profile"])
                    self.assertTrue(os.path.islink(self.path(link)))
        # The user's own link there is followed.
        os.symlink(self.path("victim/mine"), self.path("shared/mine.txt"))
        self.assertEqual(self.decrypt("en", "C.CRY", "shared/mine.txt"),
                         self.texts("en", "please_wait", "file_decrypted", "crc_ok"))
        self.assertEqual(self.read("victim/mine"), plain)


@windows_lacks("pseudo-terminals")
class ProgressOnATerminal(ScratchFolderTest):
    """A body that runs for more than a second shows a progress line on
    standard error when that is a terminal, and clears it; standard output
    stays what it is without one, and standard error stays empty when it is
    no terminal. The runs are of the test builds, whose clock moves by
    STEP_MS at each reading, that is at each chunk of 64 KiB: the line is
    drawn without waiting for it."""

    SIZE = 4 << 20  # 64 chunks: 6.4 seconds by the given clock
    STEP_MS = 100
    SCRATCH_PREFIX = "orvan-progress-"
    SCRATCH_FILES = {"P.PAR": b"-k KEY\n"}
    ENVIRONMENT = dict(os.environ, ORVAN_GIVEN_CLOCK_STEP=str(STEP_MS), ORVAN_GIVEN_OFFSETS="4321 98765")

    def setUp(self):
        super().setUp()
        self.write("KEY", os.urandom(5000))
        with open(self.path("BIG"), "wb") as stream:
            block = os.urandom(1 << 20)
            for _ in range(self.SIZE >> 20):
                stream.write(block)

    def check_progress(self, language, arguments, whole, compare=True):
        """Runs with standard error on a terminal; the progress lines must
        match `whole` after the share and the bytes done (a pattern; None:
        the length is not known, and the line shows bytes and speed alone).
        With `compare`, runs again without a terminal."""
        program = GIVEN_OFFSETS_PROGRAMS[language]
        status, out, _, shown, _ = run_on_terminal(language, arguments + ["-p", "P.PAR"], self.folder, timeout=300,
                                                   program=program, env=self.ENVIRONMENT)
        self.assertEqual(status, 12, out)
        lines = shown.split(b"\r")[1:]
        # Drawn at 1.0 s by the given clock, then every 0.3 s (each 0.25 s
        # that has passed, at the next chunk) up to 6.4 s; then cleared.
        self.assertEqual(len(lines), 19 + 2, shown)
        # Each draw starts over the line; the last one clears it.
        self.assertEqual(lines[-1], b"", shown[-300:])
        self.assertEqual(lines[-2].strip(b" "), b"", shown[-300:])
        self.assertEqual(len(lines[-2]), max(len(line) for line in lines[:-2]))
        drawn = [line.rstrip(b" ") for line in lines[:-2]]
        pattern = (rb"^[\d.,]+ [KMG]?i?B  [\d.,]+ [KMG]?i?B/s$" if whole is None else
                   rb"^ *\d+ %  [\d.,]+ [KMG]?i?B " + whole + rb"  [\d.,]+ [KMG]?i?B/s  ")
        for line in drawn:
            self.assertRegex(line, pattern)
        self.assertNotIn(b"\n", shown)
        if not compare:
            return
        # The same lines as without a terminal, and then nothing on standard
        # error.
        again_status, again_out, again_err = run_in(self.folder, language, arguments + ["-p", "P.PAR"], timeout=300,
                                                    program=program, env=self.ENVIRONMENT)
        self.assertEqual((again_status, again_err), (12, b""))
        self.assertEqual(out, again_out)

    def test_every_mode_shows_its_progress(self):
        self.check_progress("en", ["-e", "-f", "BIG", "-c", "BIG.CRY"], rb"of 4\.0 MiB")
        self.check_progress("de", ["-d", "-c", "BIG.CRY", "-f", "BACK"], rb"von 4,0 MiB")
        self.assertEqual(self.read("BACK"), self.read("BIG"))
        self.check_progress("en", ["-m", "-a", "long", "-l", str(self.SIZE), "-k", "BIG.KEY"], rb"of 4\.0 MiB",
                            compare=False)

    def test_a_crypted_file_from_a_fifo_shows_bytes_and_speed(self):
        os.mkfifo(self.path("FIFO"))
        self.assertEqual(run_in(self.folder, "en", ["-e", "-f", "BIG", "-c", "BIG.CRY", "-p", "P.PAR"],
                                program=GIVEN_OFFSETS_PROGRAMS["en"], env=self.ENVIRONMENT)[0], 12)

        def feed():
            with open(os.path.join(self.folder, "FIFO"), "wb") as fifo, \
                    open(os.path.join(self.folder, "BIG.CRY"), "rb") as crypted:
                shutil.copyfileobj(crypted, fifo)

        writer = threading.Thread(target=feed)
        writer.start()
        try:
            self.check_progress("en", ["-d", "-c", "FIFO", "-f", "BACK"], None, compare=False)
        finally:
            writer.join(timeout=300)


if __name__ == "__main__":
    unittest.main(verbosity=2)
