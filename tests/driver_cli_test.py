"""The driver of both built programs: usage screen, echo and exit status."""

import os
import pathlib
import re
import tempfile
import unittest

from orvan_testlib import ON_WINDOWS, catalogue, golden, printed, run_edition, run_in

CHANGELOG = pathlib.Path(__file__).resolve().parent.parent / "packaging" / "debian" / "changelog"

EDITIONS = ("en", "de")

PARAMETERS = b"-k office.key\n-a my secret\n-l 5000\n"


class UsageScreen(unittest.TestCase):
    def test_no_arguments_show_the_usage_screen(self):
        for language in EDITIONS:
            with self.subTest(language=language):
                status, out = run_edition(language, [])
                self.assertEqual(out, golden("usage_" + language + ".txt"))
                self.assertEqual(status, 11)

    def test_the_catalogue_the_tests_read_gives_the_usage_screen(self):
        # The tests take every text from the catalogue files; read with their
        # line feeds and backslashes, the usage texts are the golden screen.
        usage = ("usage_title", "usage_credit", "usage_start", "usage_files", "usage_length", "usage_encrypt",
                 "usage_decrypt", "usage_make", "usage_note_missing", "usage_note_overrule", "usage_note_case",
                 "usage_note_order")
        for language in EDITIONS:
            with self.subTest(language=language):
                self.assertEqual(printed(language, *usage), golden("usage_" + language + ".txt"))
        self.assertEqual(sorted(catalogue("de")), sorted(catalogue("en")))

    def test_every_text_of_the_catalogue_is_pinned(self):
        # The tests read their texts from the catalogue files, so a text
        # changed there would pass them; the golden lists hold every text as
        # the programs must print it, typos included (a line feed as \n, a
        # backslash as \\).
        for language in EDITIONS:
            with self.subTest(language=language):
                listed = "".join("%s\t%s\n" % (identifier, text.replace("\\", "\\\\").replace("\n", "\\n"))
                                 for identifier, text in catalogue(language).items())
                self.assertEqual(listed, golden("catalogue_" + language + ".txt").decode("utf-8"))


class HelpAndVersion(unittest.TestCase):
    def test_help_shows_the_usage_screen_and_ends_with_zero(self):
        # "/?" is the Windows way of asking for it.
        for language in EDITIONS:
            for request in ("--help", "/?"):
                with self.subTest(language=language, request=request):
                    status, out = run_edition(language, ["-e", request, "-p", "missing.par"])
                    self.assertEqual(out, golden("usage_" + language + ".txt"))
                    self.assertEqual(status, 0)

    def test_version_is_the_changelogs_newest(self):
        newest = re.match(r"orvan \(([^)]+)\) ", CHANGELOG.read_text(encoding="utf-8"))
        self.assertIsNotNone(newest, "the changelog starts with no orvan entry")
        for language in EDITIONS:
            with self.subTest(language=language):
                status, out = run_edition(language, ["--version"])
                self.assertEqual(out, ("orvan-%s %s\n" % (language, newest.group(1))).encode())
                self.assertEqual(status, 0)


class LongPaths(unittest.TestCase):
    # Under Wine a path reaches this system through the emulator's own tree
    # of drive links, which makes it longer: a path well past Windows' old
    # 260 there, the program's full 4095 here.
    MOST_BYTES = 3900 if ON_WINDOWS else 4095
    # An output is made under a temporary name 22 bytes longer than its own
    # (".<name>.orvan-partial-XXXXXX"), which must itself fit the system's
    # limit.
    OUTPUT_MOST_BYTES = MOST_BYTES - 22

    def test_paths_of_4095_bytes_work_in_every_mode(self):
        with tempfile.TemporaryDirectory(prefix="orvan-long-") as folder:
            # Folders of 200 bytes down to where a file's absolute path of
            # MOST_BYTES fits.
            deep = pathlib.Path(folder)
            while len(str(deep)) + 1 + 200 + 1 + 20 < self.MOST_BYTES:
                deep = deep / ("d" * 200)
            os.makedirs(deep)

            def long_path(name, length=self.MOST_BYTES):
                path = str(deep / name)
                return path + "x" * (length - len(path))

            key, parameters, crypted = (long_path(n) for n in ("key-", "par-", "crypt-"))
            made_key, made_crypted, plain = (long_path(n, self.OUTPUT_MOST_BYTES)
                                             for n in ("key-", "crypt-", "plain-"))
            with open(parameters, "wb") as stream:
                stream.write(b"-a a long way down\n-l 3000\n-k " + key.encode() + b"\n")
            with open(os.path.join(folder, "letter.txt"), "wb") as stream:
                stream.write(b"Dear Anna,\n" * 50)
            runs = (
                (["-m", "-p", parameters, "-k", made_key], "key_file_created", made_key, key),
                (["-e", "-p", parameters, "-f", "letter.txt", "-c", made_crypted], "file_encrypted",
                 made_crypted, crypted),
                (["-d", "-p", parameters, "-c", crypted, "-f", plain], "crc_ok", None, None),
            )
            for arguments, last_line, made, moved_to in runs:
                status, out, err = run_in(folder, "en", arguments)
                self.assertEqual((status, err), (12, b""), out)
                self.assertTrue(out.endswith(printed("en", last_line)), out[-200:])
                if made:
                    os.rename(made, moved_to)
            with open(plain, "rb") as stream:
                self.assertEqual(stream.read(), b"Dear Anna,\n" * 50)


class Echo(unittest.TestCase):
    """The echo comes first and is the driver's; what the working mode prints
    after it is not checked here."""

    CASES = (
        ("encrypt", ["-e", "-c", "letter.crypt", "-f", "letter.txt", "-p", "run.par"]),
        ("decrypt", ["-d", "-c", "letter.crypt", "-p", "run.par"]),
        ("make", ["-m", "-p", "run.par"]),
    )

    def test_each_mode_echoes_its_parameters(self):
        for language in EDITIONS:
            for mode, arguments in self.CASES:
                with self.subTest(language=language, mode=mode):
                    status, out = run_edition(language, arguments, {"run.par": PARAMETERS})
                    expected = golden("echo_" + mode + "_" + language + ".txt")
                    self.assertEqual(out[:len(expected)], expected)
                    self.assertEqual(status, 12)


class ExitStatus(unittest.TestCase):
    def test_runs_that_end_in_the_driver(self):
        long_name = "k" * 4096
        cases = (
            # name, arguments, parameter file or None, status, the message printed
            ("no -p", ["-e", "-k", "k", "-c", "c", "-f", "f"], None, 14, "parameter_file_not_opened"),
            ("missing parameter file", ["-x", "-e", "-p", "nothing.par"], None, 14, "parameter_file_not_opened"),
            ("no mode", ["-p", "run.par"], b"-k key\n", 11, "mode_missing"),
            ("value too long", ["-e", "-k", long_name, "-p", "run.par"], b"", 11, ("value_too_long", "-k", 4095)),
            ("entry past its line", ["-m", "-p", "run.par"], b"-a " + b"a" * 257 + b"\n-k key\n", 11,
             ("value_too_long", "-a", 255)),
            ("parameter file name too long", ["-e", "-p", "p" * 4096], None, 11, ("value_too_long", "-p", 4095)),
        )
        for language in EDITIONS:
            for name, arguments, parameter_file, status, message in cases:
                with self.subTest(language=language, case=name):
                    files = {} if parameter_file is None else {"run.par": parameter_file}
                    got_status, out = run_edition(language, arguments, files)
                    self.assertEqual(out, printed(language, message))
                    self.assertEqual(got_status, status)

    def test_runs_that_reach_the_echo(self):
        cases = (
            ("unrecognised, mode on the command line", ["-x", "-e", "-p", "run.par"], b"-k key\n", 11),
            ("unrecognised, mode from the file", ["-x", "-p", "run.par"], b"-k key\n-e\n", 12),
            ("no unrecognised argument", ["-e", "-p", "run.par"], b"-k key\n", 12),
            ("value switch as the last argument", ["-e", "-p", "run.par", "-c"], b"-k key\n", 12),
        )
        for language in EDITIONS:
            expected = golden("echo_unrecognised_" + language + ".txt")
            for name, arguments, parameter_file, status in cases:
                with self.subTest(language=language, case=name):
                    got_status, out = run_edition(language, arguments, {"run.par": parameter_file})
                    self.assertEqual(out[:len(expected)], expected)
                    self.assertEqual(got_status, status)


class ZeroBytesInParameterFileLines(unittest.TestCase):
    """A zero byte in a value refuses it, as one too long, since it would
    cut it; it does not end a line: the first and third bytes of a line are
    not examined, and a zero selector selects nothing."""

    @staticmethod
    def echo(language, mode, crypted, key):
        crypted_label = "echo_crypted_file_encrypt" if mode == "-e" else "echo_crypted_file_decrypt"
        return printed(language, (crypted_label, crypted), ("echo_plain_file", ""), ("echo_key_file", key),
                       ("echo_parameter_file", "run.par"))

    def test_lines_with_zero_bytes(self):
        cases = (
            # name, arguments, parameter file, status, output by edition
            ("zero first byte", ["-c", "none", "-p", "run.par"], b"\0d\n", 12,
             lambda e: self.echo(e, "-d", "none", "") + printed(e, "crypted_file_not_opened", "reason_no_such_file")),
            ("zero third byte", ["-d", "-c", "none", "-p", "run.par"], b"-k\0x\n", 12,
             lambda e: self.echo(e, "-d", "none", "x") + printed(e, "crypted_file_not_opened", "reason_no_such_file")),
            ("zero selector", ["-c", "none", "-p", "run.par"], b"-\0d\n", 11,
             lambda e: printed(e, "mode_missing")),
            ("zero inside the value", ["-e", "-c", "none", "-p", "run.par"], b"-k ab\0cd\n-k other\n", 11,
             lambda e: printed(e, ("value_too_long", "-k", 4095))),
        )
        for language in EDITIONS:
            for name, arguments, parameter_file, status, output in cases:
                with self.subTest(language=language, case=name):
                    got_status, out = run_edition(language, arguments, {"run.par": parameter_file})
                    self.assertEqual(out, output(language))
                    self.assertEqual(got_status, status)


if __name__ == "__main__":
    unittest.main()
