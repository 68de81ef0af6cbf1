"""The orvan program against the editions' bytes, its statuses, languages,
standard streams, --force, --json and --jobs, and bad input."""

import json
import os
import re
import signal
import subprocess
import sys
import threading
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orvan_testlib import (  # noqa: E402
    ON_WINDOWS, ScratchFolderTest, command, console_text, edition, program, program_text, windows_lacks)

AUTHENTICATION = b"the office's authentication"


def with_reason(language, identifier, *values):
    """A message that a missing file ended, with the system's reason."""
    return program_text(language, "with_reason", program_text(language, identifier, *values),
                        program_text(language, "reason_no_such_file"))
LOCALE_VARIABLES = ("LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE")


def read_into(terminal, shown):
    """Starts a thread that adds what the pseudo-terminal `terminal` shows to
    `shown` until it closes; returns the thread."""

    def read_terminal():
        while True:
            try:
                data = os.read(terminal, 4096)
            except OSError:
                return
            if not data:
                return
            shown.extend(data)

    reader = threading.Thread(target=read_terminal)
    reader.start()
    return reader


class OrvanTest(ScratchFolderTest):
    SCRATCH_PREFIX = "orvan-program-"

    def orvan(self, *arguments, stdin=None, locale=None, timeout=120):
        """Runs orvan in the scratch folder; returns (status, stdout bytes,
        stderr lines). `locale` sets locale variables; all others are unset."""
        environment = {name: value for name, value in os.environ.items() if name not in LOCALE_VARIABLES}
        environment.update(locale or {})
        done = subprocess.run(command(program(), *arguments), cwd=self.folder, input=stdin,
                              stdin=None if stdin is not None else subprocess.DEVNULL,
                              capture_output=True, env=environment, timeout=timeout, check=False)
        errors = console_text(done.stderr).decode("utf-8").splitlines()
        return done.returncode, done.stdout, errors

    def edition(self, *arguments):
        done = subprocess.run(command(edition("en"), *arguments, "-p", "params"), cwd=self.folder,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=60, check=False)
        return done.returncode, console_text(done.stdout).decode("utf-8").splitlines()

    def setUp(self):
        super().setUp()
        self.write("params", b"")
        self.write("auth", AUTHENTICATION + b"\n")
        status, _, errors = self.orvan("keygen", "-l", "4000", "--authentication-file", "auth", "office.key")
        self.assertEqual((status, errors), (0, ["orvan: office.key: " + program_text("en", "key_made", "4000")]))

    def json_lines(self, out):
        return [json.loads(line) for line in console_text(out).decode("utf-8").splitlines()]


class KeygenTest(OrvanTest):
    def test_key_file_equals_the_editions_for_the_same_authentication_and_length(self):
        for length in ("2000", "70000"):
            status, lines = self.edition("-m", "-k", "edition.key", "-l", length, "-a", AUTHENTICATION.decode())
            self.assertEqual((status, lines[-1]), (12, "The key file was created!"))
            # From standard input too, its first line ending in CR LF.
            if ON_WINDOWS:
                self.write("auth2", AUTHENTICATION + b"\r\nsecond line\n")
                source = ["--authentication-file", "auth2"]
            else:
                source = ["--authentication-file", "-"]
            status, _, errors = self.orvan("keygen", "--force", "--length", length, *source, "made.key",
                                           stdin=AUTHENTICATION + b"\r\nsecond line\n")
            self.assertEqual(status, 0, errors)
            self.assertEqual(self.read("made.key"), self.read("edition.key"), length)

    def test_an_existing_key_file_is_replaced_only_with_force(self):
        before = self.read("office.key")
        self.write("auth", b"another authentication\n")
        status, _, errors = self.orvan("keygen", "-l", "4000", "--authentication-file", "auth", "office.key")
        self.assertEqual(status, 1)
        self.assertEqual(errors, ["orvan: office.key: " + program_text("en", "output_exists", "office.key")])
        self.assertEqual(self.read("office.key"), before)
        status, _, _ = self.orvan("keygen", "-f", "-l", "4000", "--authentication-file", "auth", "office.key")
        self.assertEqual(status, 0)
        self.assertNotEqual(self.read("office.key"), before)

    def test_authentications_that_cannot_be_used_make_no_key_file(self):
        cases = [
            (b"\n", "authentication_missing", ()),
            (b"x" * 256 + b"\n", "authentication_too_long", ()),
            (None, "authentication_file_not_opened", ("missing",)),
        ]
        for content, key, values in cases:
            if content is not None:
                self.write("bad-auth", content)
            source = "bad-auth" if content is not None else "missing"
            status, _, errors = self.orvan("keygen", "--authentication-file", source, "new.key")
            self.assertEqual(status, 1, key)
            self.assertEqual(errors, ["orvan: new.key: " + program_text("en", key, *values)])
            self.assertNotIn("new.key", self.names())

    @windows_lacks("pseudo-terminals")
    def test_on_a_terminal_the_authentication_is_asked_twice_without_echo(self):
        import fcntl
        import pty
        import termios

        status, _ = self.edition("-m", "-k", "edition.key", "-l", "3000", "-a", AUTHENTICATION.decode())
        self.assertEqual(status, 12)
        for second, made in ((AUTHENTICATION, True), (b"something else", False)):
            master, slave = pty.openpty()
            process = subprocess.Popen(command(program(), "keygen", "-f", "-l", "3000", "typed.key"),
                                       cwd=self.folder, stdin=slave, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                       start_new_session=True,
                                       preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
            os.close(slave)
            shown = bytearray()
            reader = read_into(master, shown)
            for answer in (AUTHENTICATION, second):
                deadline = time.monotonic() + 30
                prompts = shown.count(b": ")
                while shown.count(b": ") == prompts and time.monotonic() < deadline:
                    time.sleep(0.02)
                os.write(master, answer + b"\n")
            _, errors = process.communicate(timeout=60)
            reader.join(timeout=10)
            os.close(master)
            self.assertNotIn(AUTHENTICATION, bytes(shown))  # never echoed
            if made:
                self.assertEqual(process.returncode, 0, errors)
                self.assertEqual(self.read("typed.key"), self.read("edition.key"))
            else:
                self.assertEqual(process.returncode, 1)
                self.assertEqual(console_text(errors).decode().splitlines(),
                                 ["orvan: typed.key: " + program_text("en", "authentication_differs")])

    def test_without_a_terminal_or_file_there_is_no_authentication(self):
        status, _, errors = self.orvan("keygen", "new.key")
        self.assertEqual((status, errors), (1, ["orvan: new.key: " + program_text("en", "authentication_missing")]))


class CryptTest(OrvanTest):
    def test_encrypt_output_decrypts_with_the_edition_and_the_editions_with_decrypt(self):
        plain = bytes(range(256)) * 300
        self.write("letter.txt", plain)
        status, _, errors = self.orvan("encrypt", "-k", "office.key", "letter.txt")
        self.assertEqual(status, 0, errors)
        self.assertEqual(errors, ["orvan: letter.txt: " + program_text("en", "encrypted", "letter.txt.crypt")])
        status, lines = self.edition("-d", "-k", "office.key", "-c", "letter.txt.crypt", "-f", "by-edition.txt")
        self.assertEqual((status, lines[-1]), (12, "CRC ok!"))
        self.assertEqual(self.read("by-edition.txt"), plain)

        status, lines = self.edition("-e", "-k", "office.key", "-f", "by-edition.txt", "-c", "edition.crypt")
        self.assertEqual((status, lines[-1]), (12, "File encrypted!"))
        os.mkdir(self.path("out"))
        status, _, errors = self.orvan("decrypt", "-k", "office.key", "-C", "out", "edition.crypt")
        self.assertEqual(status, 0, errors)
        self.assertEqual(errors, ["orvan: edition.crypt: " + program_text(
            "en", "decrypted", os.path.join("out", "by-edition.txt").replace("\\", "/"))])
        self.assertEqual(self.read("out/by-edition.txt"), plain)

    def test_decrypt_writes_the_stored_name_beside_the_crypted_file(self):
        self.write("sub/a.txt", b"in a folder\n")
        self.assertEqual(self.orvan("encrypt", "-k", "office.key", "sub/a.txt", "--suffix", ".orv")[0], 0)
        os.remove(self.path("sub/a.txt"))
        status, _, errors = self.orvan("decrypt", "-q", "-k", "office.key", "sub/a.txt.orv")
        self.assertEqual((status, errors), (0, []))
        self.assertEqual(self.read("sub/a.txt"), b"in a folder\n")
        # Once it is there, the stored name replaces it only with --force.
        self.write("sub/a.txt", b"changed since")
        status, _, errors = self.orvan("decrypt", "-k", "office.key", "sub/a.txt.orv")
        self.assertEqual((status, errors), (1, ["orvan: sub/a.txt.orv: " + program_text(
            "en", "output_exists", "sub/a.txt")]))
        self.assertEqual(self.read("sub/a.txt"), b"changed since")

    def test_an_existing_output_is_kept_without_force_and_the_other_files_go_on(self):
        self.write("a.txt", b"a\n")
        self.write("b.txt", b"b\n")
        self.write("a.txt.crypt", b"was here before")
        status, _, errors = self.orvan("encrypt", "-k", "office.key", "a.txt", "b.txt")
        self.assertEqual(status, 1)
        self.assertEqual(errors, ["orvan: a.txt: " + program_text("en", "output_exists", "a.txt.crypt"),
                                  "orvan: b.txt: " + program_text("en", "encrypted", "b.txt.crypt")])
        self.assertEqual(self.read("a.txt.crypt"), b"was here before")
        status, _, errors = self.orvan("encrypt", "-f", "-k", "office.key", "a.txt", "b.txt")
        self.assertEqual(status, 0, errors)
        self.assertNotEqual(self.read("a.txt.crypt"), b"was here before")

    def test_a_failed_decryption_keeps_an_existing_file_even_with_force(self):
        self.write("a.txt", b"the plain text\n")
        self.orvan("encrypt", "-k", "office.key", "a.txt")
        damaged = bytearray(self.read("a.txt.crypt"))
        damaged[-1] ^= 1
        self.write("damaged.crypt", bytes(damaged))
        status, out, errors = self.orvan("decrypt", "--force", "--json", "-k", "office.key", "damaged.crypt")
        self.assertEqual(status, 1)
        self.assertEqual(errors, ["orvan: damaged.crypt: " + program_text("en", "crc_wrong_kept", "a.txt")])
        self.assertEqual(self.json_lines(out)[0]["outcome"], "crc-wrong")
        self.assertEqual(self.read("a.txt"), b"the plain text\n")

    def test_verify_checks_without_writing_and_inspect_shows_the_header(self):
        self.write("a.txt", b"x" * 1000)
        self.orvan("encrypt", "-k", "office.key", "a.txt")
        damaged = bytearray(self.read("a.txt.crypt"))
        damaged[500] ^= 0x40
        self.write("damaged.crypt", bytes(damaged))
        self.write("other.auth", b"another\n")
        self.orvan("keygen", "-l", "4000", "--authentication-file", "other.auth", "other.key")
        names = self.names()
        status, out, errors = self.orvan("verify", "--json", "-k", "office.key", "a.txt.crypt", "damaged.crypt")
        self.assertEqual(status, 1)
        found = [(entry["outcome"], entry["crc"], entry["stored_name"], entry["bytes"])
                 for entry in self.json_lines(out)]
        self.assertEqual(found, [("ok", "ok", "a.txt", 1000), ("crc-wrong", "wrong", "a.txt", 1000)])
        self.assertEqual(errors, ["orvan: a.txt.crypt: " + program_text("en", "verified"),
                                  "orvan: damaged.crypt: " + program_text("en", "crc_wrong")])
        status, _, errors = self.orvan("verify", "-k", "other.key", "a.txt.crypt")
        self.assertEqual((status, errors), (1, ["orvan: a.txt.crypt: " + program_text("en", "wrong_key")]))
        self.assertEqual(self.names(), names)

    def test_inspect_shows_the_offsets_the_encryption_drew(self):
        self.write("a.txt", b"x" * 10)
        done = subprocess.run(command(os.environ["ORVAN_GIVEN_OFFSETS_EN"], "-e", "-k", "office.key", "-f",
                                      "a.txt", "-c", "a.crypt", "-p", "params"),
                              cwd=self.folder, capture_output=True, check=False, timeout=60,
                              env=dict(os.environ, ORVAN_GIVEN_OFFSETS="1234 56"))
        self.assertEqual(done.returncode, 12)
        status, out, errors = self.orvan("inspect", "-k", "office.key", "a.crypt")
        self.assertEqual((status, errors), (0, []))
        self.assertEqual(console_text(out).decode(), "a.crypt: " + program_text(
            "en", "inspected", "a.txt", "10", "1234", "56", "%08X" % zlib.crc32(b"x" * 10), "1490") + "\n")
        entry = self.json_lines(self.orvan("inspect", "--json", "-k", "office.key", "a.crypt")[1])[0]
        self.assertEqual((entry["mix_offset"], entry["wheel_offset"], entry["key_length_needed"]), (1234, 56, 1490))
        self.write("short.key", self.read("office.key")[:1400])
        status, out, errors = self.orvan("inspect", "-k", "short.key", "a.crypt")
        self.assertEqual(status, 1)
        self.assertEqual(errors, ["orvan: a.crypt: " + program_text("en", "key_short_decrypt", "short.key", "1490")])


@windows_lacks("paths for standard input and output in its file layer")
class StandardStreamsTest(OrvanTest):
    def test_dash_is_standard_input_and_output_and_the_data_is_alone_there(self):
        plain = b"through the pipes\n" * 1000
        self.write("plain.txt", plain)
        status, crypted, errors = self.orvan("encrypt", "-k", "office.key", "-o", "-", "plain.txt")
        self.assertEqual(status, 0, errors)
        self.assertEqual(errors, ["orvan: plain.txt: " + program_text("en", "encrypted", "-")])
        status, out, errors = self.orvan("decrypt", "-k", "office.key", "-", stdin=crypted)
        self.assertEqual((status, out), (0, plain), errors)
        # From standard input into a crypted file, which stores "stdin".
        status, _, errors = self.orvan("encrypt", "-q", "-k", "office.key", "-o", "piped.crypt", "-", stdin=plain)
        self.assertEqual((status, errors), (0, []))
        entry = self.json_lines(self.orvan("inspect", "--json", "-k", "office.key", "piped.crypt")[1])[0]
        self.assertEqual(entry["stored_name"], "stdin")

    def test_a_pipe_into_a_pipe_is_refused_with_its_reason(self):
        status, out, errors = self.orvan("encrypt", "-k", "office.key", "-", stdin=b"data")
        self.assertEqual((status, out), (1, b""))
        self.assertEqual(errors, ["orvan: -: " + program_text("en", "input_read_once", "-")])


class JobsTest(OrvanTest):
    def test_results_come_in_argument_order_with_one_failing_file_among_many(self):
        names = ["file%02d.txt" % n for n in range(40)]
        for n, name in enumerate(names):
            self.write(name, (b"%d " % n) * (n * 997 + 1))
        status, _, errors = self.orvan("encrypt", "-q", "-j", "8", "-k", "office.key", *names)
        self.assertEqual((status, errors), (0, []))
        crypted = [name + ".crypt" for name in names]
        self.write(crypted[17], self.read(crypted[17])[:20])  # cut inside its header
        for name in names:
            os.remove(self.path(name))
        status, out, errors = self.orvan("decrypt", "--json", "--jobs", "8", "-k", "office.key", *crypted)
        self.assertEqual(status, 1)
        entries = self.json_lines(out)
        self.assertEqual([entry["file"] for entry in entries], crypted)
        self.assertEqual([entry["outcome"] for entry in entries],
                         ["wrong-key" if n == 17 else "ok" for n in range(40)])
        self.assertEqual([line.split(":")[1].strip() for line in errors], crypted)
        for n, name in enumerate(names):
            if n != 17:
                self.assertEqual(self.read(name), (b"%d " % n) * (n * 997 + 1), name)
        self.assertNotIn(names[17], self.names())


@windows_lacks("FIFOs or pseudo-terminals")
class ProgressTest(OrvanTest):
    def test_a_terminal_shows_one_progress_line_over_all_files(self):
        import pty

        self.write("a.txt", b"a" * 1000)
        fifo = self.path("slow")
        os.mkfifo(fifo)
        master, slave = pty.openpty()
        process = subprocess.Popen(command(program(), "encrypt", "-q", "-j", "2", "-k", "office.key", "a.txt",
                                           "slow"),
                                   cwd=self.folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=slave)
        os.close(slave)
        shown = bytearray()
        reader = read_into(master, shown)
        # The FIFO's writer comes late: until then one of the two files is done.
        time.sleep(2)
        with open(fifo, "wb") as writer:
            writer.write(b"b" * 5000)
        self.assertEqual(process.wait(timeout=60), 0)
        reader.join(timeout=10)
        os.close(master)
        line = re.search(rb"\r(1 of 2 files  [^\r]*)", bytes(shown))
        self.assertIsNotNone(line, bytes(shown))
        self.assertRegex(line.group(1).decode(), r"^1 of 2 files  \d+ B  [\d.]+ \S+/s *$")
        # Cleared again at the end: blanks over the line, back to its start.
        self.assertTrue(bytes(shown).endswith(b"\r"), bytes(shown))
        self.assertEqual(len(self.read("slow.crypt")) - 25 - 4, 5000)


class StatusAndLanguageTest(OrvanTest):
    def test_usage_errors_end_with_status_2_and_one_line_that_names_them(self):
        cases = [
            (["encrpyt", "a"], "unknown_command_nearest", ("encrpyt", "encrypt")),
            (["florp"], "unknown_command", ("florp",)),
            (["encrypt", "--keys", "office.key", "a"], "unknown_option_nearest", ("--keys", "--key")),
            (["verify", "-x", "a"], "unknown_option", ("-x",)),
            ([], "no_command", ()),
            (["decrypt", "a.crypt"], "key_missing", ("decrypt", "decrypt")),
        ]
        for arguments, key, values in cases:
            status, out, errors = self.orvan(*arguments)
            self.assertEqual((status, out), (2, b""), arguments)
            self.assertEqual(errors, ["orvan: " + program_text("en", key, *values)], arguments)
            self.assertRegex(errors[0], r"orvan( \w+)? --help")

    def test_help_and_version_go_to_standard_output_with_status_0(self):
        status, out, errors = self.orvan("--help")
        self.assertEqual((status, errors), (0, []))
        self.assertEqual(console_text(out).decode(), program_text("en", "help_program") + "\n")
        status, out, _ = self.orvan("inspect", "--help")
        self.assertEqual(console_text(out).decode(), program_text("en", "help_inspect") + "\n")
        status, out, _ = self.orvan("--version")
        self.assertRegex(console_text(out).decode(), r"^orvan \d+\.\d+\.\d+\n$")

    @windows_lacks("locale variables (the user's interface language decides there)")
    def test_the_locale_variables_choose_german_with_real_umlauts(self):
        self.write("a.txt", b"a")
        german = "orvan: a.txt: " + program_text("de", "encrypted", "a.txt.crypt")
        english = "orvan: b.txt: " + with_reason("en", "input_not_opened")
        cases = [
            ({"LANG": "de_DE.UTF-8"}, "de"),
            ({"LC_MESSAGES": "de_AT.UTF-8", "LANG": "en_US.UTF-8"}, "de"),
            ({"LC_ALL": "en_GB.UTF-8", "LC_MESSAGES": "de_DE.UTF-8"}, "en"),
            ({"LC_ALL": "", "LANG": "de_CH.UTF-8"}, "de"),
            ({"LANG": "fr_FR.UTF-8"}, "en"),
            ({}, "en"),
        ]
        for locale, language in cases:
            if os.path.exists(self.path("a.txt.crypt")):
                os.remove(self.path("a.txt.crypt"))
            status, _, errors = self.orvan("encrypt", "-k", "office.key", "a.txt", "b.txt", locale=locale)
            self.assertEqual(status, 1)
            expected = [german, "orvan: b.txt: " + with_reason("de", "input_not_opened")] if language == "de" else \
                ["orvan: a.txt: " + program_text("en", "encrypted", "a.txt.crypt"), english]
            self.assertEqual(errors, expected, locale)
        self.assertIn("verschlüsselt", german)


    @windows_lacks("locale variables, /dev/full and SIGSTOP")
    def test_the_systems_reason_and_a_changed_input_are_told_in_the_lines_language(self):
        # The reason is the program's own text, not the C library's, which
        # would stay English in a German line.
        self.write("a.txt", b"a")
        self.write("big", os.urandom(16 << 20))
        cases = [
            ("de_DE.UTF-8", ["encrypt", "-k", "office.key", "nofolder/a.txt"],
             "orvan: nofolder/a.txt: kann nicht geöffnet werden: Datei oder Ordner nicht vorhanden"),
            ("C", ["encrypt", "-k", "office.key", "nofolder/a.txt"],
             "orvan: nofolder/a.txt: cannot be opened: No such file or folder"),
            ("de_DE.UTF-8", ["encrypt", "-k", "office.key", "a.txt", "-o", "/dev/full"],
             "orvan: a.txt: die Ausgabe /dev/full konnte nicht geschrieben werden; sie blieb, wie sie war: "
             "Kein Platz mehr auf dem Datenträger"),
            ("C", ["encrypt", "-k", "office.key", "a.txt", "-o", "/dev/full"],
             "orvan: a.txt: the output /dev/full could not be written; it was left as it was: "
             "No space left on the device"),
            ("de_DE.UTF-8", "changing",
             "orvan: big: die Datei hat sich beim Lesen geändert; nichts geschrieben"),
            ("C", "changing",
             "orvan: big: the file changed while it was read; nothing was written"),
        ]
        for lang, arguments, line in cases:
            with self.subTest(lang=lang, arguments=arguments):
                if arguments == "changing":
                    status, errors = self.encrypt_a_growing_file(lang)
                    self.assertFalse(os.path.exists(self.path("out")))
                else:
                    status, _, errors = self.orvan(*arguments, locale={"LANG": lang})
                self.assertEqual((status, errors), (1, [line]))
        status, out, _ = self.orvan("encrypt", "--json", "-k", "office.key", "nofolder/a.txt",
                                    locale={"LANG": "de_DE.UTF-8"})
        self.assertEqual(self.json_lines(out)[0]["reason"], "Datei oder Ordner nicht vorhanden")

    def encrypt_a_growing_file(self, lang):
        """Encrypts "big" into "out", stopped while it writes and "big" grows
        meanwhile; returns the status and the lines of standard error."""
        environment = {name: value for name, value in os.environ.items() if name not in LOCALE_VARIABLES}
        environment["LANG"] = lang
        process = subprocess.Popen(command(program(), "encrypt", "-k", "office.key", "big", "-o", "out"),
                                   cwd=self.folder, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, env=environment)
        self.stop_while_writing(process, 16 << 20, inputs=("big", "office.key"))
        with open(self.path("big"), "ab") as changing:
            changing.write(b"more")
        process.send_signal(signal.SIGCONT)
        _, errors = process.communicate(timeout=120)
        return process.returncode, console_text(errors).decode("utf-8").splitlines()


class BadInputTest(OrvanTest):
    def test_each_bad_input_fails_its_own_file_only(self):
        self.write("a.txt", b"a")
        os.mkdir(self.path("folder"))
        status, out, errors = self.orvan("encrypt", "--json", "-k", "office.key", "a.txt", "folder", "./a.txt",
                                         "missing", "a\nb\x1b")
        self.assertEqual(status, 1)
        self.assertEqual([entry["outcome"] for entry in self.json_lines(out)],
                         ["ok", "is-folder", "repeated", "cannot-open", "cannot-open"])
        self.assertEqual(errors[-1], "orvan: a\\x0Ab\\x1B: " + with_reason("en", "input_not_opened"))
        self.assertEqual(len(errors), 5)

    def test_an_output_that_is_an_input_or_the_key_file_is_refused(self):
        self.write("a.txt", b"a")
        status, _, errors = self.orvan("encrypt", "-k", "office.key", "-o", "office.key", "a.txt")
        self.assertEqual(status, 1)
        self.assertEqual(errors, ["orvan: a.txt: " + program_text("en", "output_is_input", "office.key")])
        # A crypted file whose stored name is its own name.
        self.orvan("encrypt", "-k", "office.key", "a.txt")
        os.replace(self.path("a.txt.crypt"), self.path("a.txt"))
        before = self.read("a.txt")
        status, _, errors = self.orvan("decrypt", "-f", "-k", "office.key", "a.txt")
        self.assertEqual(status, 1)
        self.assertEqual(errors, ["orvan: a.txt: " + program_text("en", "output_is_input", "a.txt")])
        self.assertEqual(self.read("a.txt"), before)

    def test_two_files_for_one_output_write_it_once(self):
        self.write("x/same.txt", b"1")
        self.write("y/same.txt", b"2")
        os.mkdir(self.path("out"))
        status, out, _ = self.orvan("encrypt", "--json", "-k", "office.key", "-C", "out", "x/same.txt",
                                    "y/same.txt")
        self.assertEqual(status, 1)
        self.assertEqual([entry["outcome"] for entry in self.json_lines(out)], ["ok", "output-taken"])

    def test_a_stored_name_that_cannot_be_used_writes_nothing(self):
        self.write(".profile", b"export EVIL=1\n")
        self.orvan("encrypt", "-k", "office.key", "-o", "hidden.crypt", ".profile")
        os.remove(self.path(".profile"))
        status, _, errors = self.orvan("decrypt", "-k", "office.key", "hidden.crypt")
        self.assertEqual(status, 1)
        self.assertEqual(errors, ["orvan: hidden.crypt: " + program_text("en", "stored_name_refused", ".profile")])
        self.assertNotIn(".profile", self.names())

    def test_ten_thousand_files_each_get_their_line(self):
        # A Windows command line holds at most 32767 characters.
        names = ["missing-%05d.crypt" % n for n in range(1000 if ON_WINDOWS else 10000)]
        status, out, errors = self.orvan("verify", "--json", "-k", "office.key", *names, timeout=600)
        self.assertEqual(status, 1)
        entries = self.json_lines(out)
        self.assertEqual([entry["file"] for entry in entries], names)
        self.assertEqual({entry["outcome"] for entry in entries}, {"cannot-open"})
        self.assertEqual(len(errors), len(names))


if __name__ == "__main__":
    unittest.main()
