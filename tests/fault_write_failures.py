"""A write that fails in the middle of -m, -e or -d: a full disk (/dev/full as
the output, which is written in place) and a file-size limit (RLIMIT_FSIZE
with SIGXFSZ ignored, so the write fails with EFBIG). Each run ends with the
mode's write-error line and no success text, and leaves no output under the
requested name, no temporary file, and an existing output as it was."""

import os
import unittest

from orvan_testlib import ScratchTest, limit_file_size, windows_lacks

LIMIT = 64 * 1024
LARGE = 200 * 1024
PREVIOUS = b"what the output held before the run\n"


@windows_lacks("/dev/full or file-size limit; the unit tests fail writes through the file layer instead")
class WriteFailures(ScratchTest):

    def setUp(self):
        super().setUp()
        self.make_key()
        self.write("plain", os.urandom(LARGE))
        self.encrypt("plain", "crypted")
        self.crypted_before = self.read("crypted")
        self.inputs = self.entries()

    def cases(self, output):
        """(mode, arguments, the error line expected) with `output` as the
        file the mode writes."""
        return [
            ("-m", ["-m", "-a", "secret", "-l", str(LARGE), "-k", output], "key_file_not_written"),
            ("-e", ["-e", "-f", "plain", "-c", output, "-k", "key"], "crypted_file_not_written"),
            ("-d", ["-d", "-c", "crypted", "-k", "key", "-f", output], "plain_file_not_written"),
        ]

    def check_failed_run(self, run, mode, error):
        self.assert_outcome(run, mode, {error})
        self.assertTrue(run.says(error), run.lines)
        self.assertEqual(self.read("crypted"), self.crypted_before)

    def test_full_disk(self):
        for edition in ("en", "de"):
            for mode, arguments, error in self.cases("/dev/full"):
                with self.subTest(edition=edition, mode=mode):
                    run = self.run_program(edition, *arguments)
                    self.check_failed_run(run, mode, error)
                    self.assertEqual(self.entries(), self.inputs)

    def test_file_size_limit(self):
        for edition in ("en", "de"):
            for existing in (False, True):
                for mode, arguments, error in self.cases("out"):
                    with self.subTest(edition=edition, mode=mode, existing=existing):
                        if existing:
                            self.write("out", PREVIOUS)
                        run = self.run_program(edition, *arguments,
                                               preexec_fn=limit_file_size(LIMIT))
                        self.check_failed_run(run, mode, error)
                        if existing:
                            self.assertEqual(self.read("out"), PREVIOUS)
                            os.remove(self.path("out"))
                        self.assertEqual(self.entries(), self.inputs)

    def test_limit_above_the_output_lets_it_through(self):
        # The same limit with an output below it: the failures above come
        # from the limit, not from the cases themselves.
        self.write("small", os.urandom(1000))
        for mode, arguments, success in [
            ("-m", ["-m", "-a", "secret", "-l", "3000", "-k", "out"], "key_file_created"),
            ("-e", ["-e", "-f", "small", "-c", "out", "-k", "key"], "file_encrypted"),
        ]:
            with self.subTest(mode=mode):
                run = self.run_program("en", *arguments,
                                       preexec_fn=limit_file_size(LIMIT))
                self.assert_outcome(run, mode, {success})
                self.assertTrue(os.path.isfile(self.path("out")))
                os.remove(self.path("out"))


if __name__ == "__main__":
    unittest.main()
