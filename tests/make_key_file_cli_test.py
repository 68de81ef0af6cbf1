"""Mode -m of both built programs: the key file's bytes, the minimum length and
its warnings, and every way the key file can fail to come about."""

import os
import select
import subprocess
import time
import unittest

from orvan_testlib import (ON_WINDOWS, OtherUser, ScratchFolderTest, command, console_text, edition, limit_file_size,
                           needs_another_user, run_in, run_on_terminal, text, windows_lacks)

# The texts of -m, by the names these tests give them.
TEXTS = {
    language: {
        "missing": text(language, "authentication_missing"),
        "warning": [text(language, "length_warning_%d" % line) for line in (1, 2, 3)],
        "not_opened": text(language, "key_file_not_opened"),
        "wait": text(language, "please_wait"),
        "created": text(language, "key_file_created"),
        "not_written": text(language, "key_file_not_written"),
        "no_such_file": text(language, "reason_no_such_file"),
        "is_a_folder": text(language, "reason_is_a_folder"),
        "too_large": text(language, "reason_file_too_large"),
        "disk_full": text(language, "reason_disk_full"),
    }
    for language in ("en", "de")
}

# The five echo lines of -m come before anything the mode prints.
ECHO_LINES = 5


class MakeKeyFile(ScratchFolderTest):
    SCRATCH_PREFIX = "orvan-m-"
    SCRATCH_FILES = {"params": b""}

    def make(self, language, authentication, key, length=None, preexec_fn=None):
        """Runs `-m` in the scratch folder; returns the lines after the echo."""
        arguments = ["-m", "-p", "params", "-k", key]
        if authentication is not None:
            arguments += ["-a", authentication]
        if length is not None:
            arguments += ["-l", str(length)]
        status, out, err = run_in(self.folder, language, arguments, timeout=120, preexec_fn=preexec_fn)
        self.assertEqual(status, 12, out)
        self.assertEqual(err, b"")
        lines = out.decode("latin-1").split("\n")
        self.assertEqual(lines[-1], "", "the output ends with a line feed")
        return lines[ECHO_LINES:-1]

    def test_lengths_and_warnings(self):
        for language, texts in TEXTS.items():
            created = [texts["wait"], texts["created"]]
            for requested, written, printed in [
                (None, 2000, texts["warning"] + created),
                (0, 2000, texts["warning"] + created),
                (1999, 2000, texts["warning"] + created),
                (2000, 2000, created),
                (2001, 2001, created),
                (70000, 70000, created),
            ]:
                with self.subTest(language=language, length=requested):
                    self.assertEqual(self.make(language, "secret", "key", requested), printed)
                    self.assertEqual(os.path.getsize(self.path("key")), written)
                    self.assertEqual(self.names(), ["key", "params"])

    def test_equal_inputs_give_equal_files_and_lengths_share_their_prefix(self):
        self.make("en", "Open sesame", "long", 70000)
        self.make("de", "Open sesame", "long-de", 70000)
        self.make("en", "Open sesame", "again", 70000)
        self.make("de", "Open sesame", "short", 2001)
        self.make("en", "Open sesame", "minimum", 0)
        long_key = self.read("long")
        self.assertEqual(len(long_key), 70000)
        # Key files made before must be made again byte for byte: this one began so.
        self.assertEqual(long_key[:16].hex(), "6886325319baafa1fb005a269b191d03")
        self.assertEqual(self.read("again"), long_key)
        self.assertEqual(self.read("long-de"), long_key)
        self.assertEqual(self.read("short"), long_key[:2001])
        self.assertEqual(self.read("minimum"), long_key[:2000])
        self.make("en", "open sesame", "other", 2000)
        self.assertNotEqual(self.read("other"), long_key[:2000])
        # Keystream bytes, not text: a key file of this size holds every value.
        self.assertEqual(len(set(long_key)), 256)

    def test_parameter_files_of_other_editors_give_the_same_key_file(self):
        parameters = "-a Schl\u00fcssel \u20ac \U0001F511\r\n-l 3000\r\n"
        saved = {
            "utf-8": parameters.encode("utf-8"),
            "utf-8 with mark": b"\xef\xbb\xbf" + parameters.encode("utf-8"),
            "utf-16 little endian": b"\xff\xfe" + parameters.encode("utf-16-le"),
            "utf-16 big endian": b"\xfe\xff" + parameters.encode("utf-16-be"),
        }
        for name, content in saved.items():
            with self.subTest(saved_as=name):
                with open(self.path("params"), "wb") as parameters:
                    parameters.write(content)
                # The echo shows one asterisk per UTF-8 byte: 19 of them.
                _, out, _ = run_in(self.folder, "en", ["-m", "-p", "params", "-k", name], timeout=120)
                lines = out.decode("latin-1").split("\n")
                self.assertIn(text("en", "echo_authentication", "*" * 19), lines)
                self.assertIn(text("en", "key_file_created"), lines)
        made = {name: self.read(name) for name in saved}
        self.assertEqual(len(made["utf-8"]), 3000)
        for name, key in made.items():
            self.assertEqual(key, made["utf-8"], name)

    def test_an_empty_authentication_touches_no_file(self):
        for language, texts in TEXTS.items():
            with self.subTest(language=language):
                with open(self.path("key"), "wb") as old:
                    old.write(b"old key file")
                self.assertEqual(self.make(language, None, "key", 10), [texts["missing"]])
                self.assertEqual(self.make(language, "", "key"), [texts["missing"]])
                self.assertEqual(self.read("key"), b"old key file")
                self.assertEqual(self.make(language, None, "new", 5000), [texts["missing"]])
                self.assertEqual(self.names(), ["key", "params"])

    def test_warnings_come_before_the_creation_error(self):
        os.mkdir(self.path("folder"))
        for language, texts in TEXTS.items():
            with self.subTest(language=language):
                self.assertEqual(self.make(language, "secret", "missing/key", 10),
                                 texts["warning"] + [texts["not_opened"], texts["no_such_file"]])
                self.assertEqual(self.make(language, "secret", "folder", 3000),
                                 [texts["not_opened"], texts["is_a_folder"]])
                self.assertEqual(self.names(), ["folder", "params"])
                self.assertEqual(os.listdir(self.path("folder")), [])

    @windows_lacks("file-size limit or /dev/full; the unit tests fail writes through the file layer instead")
    def test_a_key_file_that_cannot_be_written_is_an_error_and_leaves_nothing(self):
        for language, texts in TEXTS.items():
            failed = [texts["wait"], texts["not_written"], texts["too_large"]]
            with self.subTest(language=language, target="file-size limit"):
                self.assertEqual(self.make(language, "secret", "new", 70000, limit_file_size(10000)), failed)
                self.assertEqual(self.names(), ["params"])
                with open(self.path("key"), "wb") as old:
                    old.write(b"old key file")
                self.assertEqual(self.make(language, "secret", "key", 70000, limit_file_size(10000)), failed)
                self.assertEqual(self.read("key"), b"old key file")
                self.assertEqual(self.names(), ["key", "params"])
                os.remove(self.path("key"))
            with self.subTest(language=language, target="/dev/full"):
                self.assertEqual(self.make(language, "secret", "/dev/full", 2000),
                                 [texts["wait"], texts["not_written"], texts["disk_full"]])
            with self.subTest(language=language, target="/dev/null"):
                self.assertEqual(self.make(language, "secret", "/dev/null", 2000),
                                 [texts["wait"], texts["created"]])

    def test_lines_reach_a_pipe_while_the_run_goes_on(self):
        # A key file of nearly 4 GiB, written to the null device, takes
        # seconds to make: the echo and "Please wait" must be in the pipe
        # long before.
        null_device = "NUL" if ON_WINDOWS else "/dev/null"
        for language, texts in TEXTS.items():
            with self.subTest(language=language):
                process = subprocess.Popen(
                    command(edition(language), "-m", "-p", "params", "-k", null_device, "-a", "secret",
                            "-l", "4294967295"),
                    cwd=self.folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
                try:
                    received = b""
                    deadline = time.monotonic() + 20
                    while received.count(b"\n") <= ECHO_LINES and time.monotonic() < deadline:
                        ready, _, _ = select.select([process.stdout], [], [], 0.1)
                        if ready:
                            chunk = os.read(process.stdout.fileno(), 4096)
                            if not chunk:
                                break
                            received += chunk
                    self.assertIsNone(process.poll(), "the run ended before its lines were read")
                    lines = console_text(received).decode("latin-1").split("\n")
                    self.assertEqual(lines[ECHO_LINES:], [texts["wait"], ""])
                finally:
                    process.kill()
                    process.wait()
                    process.stdout.close()

    @windows_lacks("symbolic links for every user")
    def test_a_linked_key_file_is_replaced_and_the_link_stays(self):
        with open(self.path("real"), "wb") as old:
            old.write(b"x" * 5000)
        os.symlink("real", self.path("link"))
        self.make("en", "secret", "link", 2000)
        self.make("en", "secret", "plain", 2000)
        self.assertTrue(os.path.islink(self.path("link")))
        self.assertEqual(self.read("real"), self.read("plain"))
        self.assertEqual(self.names(), ["link", "params", "plain", "real"])

    @windows_lacks("owners and permission bits")
    @needs_another_user
    def test_a_key_file_planted_by_another_user_lends_it_nothing(self):
        # Another user puts a file open to all at the path of the key file
        # to be made, in a folder both may write, and hopes to read the key.
        user = OtherUser.for_test(self)
        shared = self.path("shared")
        os.mkdir(shared)
        os.chmod(shared, 0o1777)
        os.chmod(self.folder, 0o755)
        subprocess.run(user.command("sh", "-c", "umask 0 && : > office.key"), cwd=shared, check=True)
        planted = os.path.join(shared, "office.key")
        self.assertEqual(os.stat(planted).st_uid, user.uid)
        self.assertEqual(self.make("en", "secret", "shared/office.key", 2000),
                         [TEXTS["en"]["wait"], TEXTS["en"]["created"]])
        made = os.stat(planted)
        self.assertEqual(made.st_uid, os.geteuid())
        self.assertEqual(made.st_mode & 0o7777, 0o600 & ~current_umask())
        self.assertEqual(made.st_size, 2000)


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


@windows_lacks("pseudo-terminals")
class ReplacingAKeyFileOnTheTerminal(ScratchFolderTest):
    """-m over an existing key file asks once on the terminal whether to
    replace it, and makes nothing unless the answer is yes; without a
    terminal it replaces the key file as before."""

    SCRATCH_PREFIX = "orvan-replace-"
    OLD_KEY = bytes(range(256)) * 10
    SCRATCH_FILES = {"params": b"-l 3000\n", "office.key": OLD_KEY}

    def test_the_answer_decides(self):
        cases = [("en", b"y\n", True), ("en", b"yes\n", True), ("en", b"n\n", False), ("en", b"\n", False),
                 ("de", b"j\n", True), ("de", b"ja\n", True), ("de", b"y\n", False), ("de", b"nein\n", False)]
        for language, typed, replaced in cases:
            with self.subTest(language=language, typed=typed):
                self.write("office.key", self.OLD_KEY)
                status, out, _, shown, _ = run_on_terminal(
                    language, ["-m", "-p", "params", "-k", "office.key", "-a", "two words"], self.folder,
                    typed=[typed])
                self.assertEqual(status, 12, out)
                # The question, then the answer as typed, shown by the terminal.
                prompt = text(language, "prompt_replace_key_file", "office.key").encode()
                self.assertEqual(shown.replace(b"\r\n", b"\n"), prompt + typed)
                if replaced:
                    self.assertTrue(out.endswith((text(language, "key_file_created") + "\n").encode()), out)
                    self.assertEqual(len(self.read("office.key")), 3000)
                else:
                    self.assertEqual(out, b"")
                    self.assertEqual(self.read("office.key"), self.OLD_KEY)
                self.assertEqual(self.names(), ["office.key", "params"])

    def test_asked_before_the_authentication(self):
        status, out, _, shown, _ = run_on_terminal("en", ["-m", "-p", "params", "-k", "office.key"], self.folder,
                                                   typed=[b"n\n"])
        self.assertEqual((status, out), (12, b""))
        self.assertNotIn(text("en", "prompt_authentication").encode(), shown)
        self.assertEqual(self.read("office.key"), self.OLD_KEY)

    def test_a_new_key_file_is_not_asked_for(self):
        status, out, _, shown, _ = run_on_terminal("en", ["-m", "-p", "params", "-k", "new.key", "-a", "w"],
                                                   self.folder)
        self.assertEqual((status, shown), (12, b""))
        self.assertTrue(out.endswith((text("en", "key_file_created") + "\n").encode()), out)

    def test_without_a_terminal_the_key_file_is_replaced_as_before(self):
        status, out, err = run_in(self.folder, "en", ["-m", "-p", "params", "-k", "office.key", "-a", "two words"])
        self.assertEqual((status, err), (12, b""))
        self.assertTrue(out.endswith((text("en", "key_file_created") + "\n").encode()), out)
        self.assertEqual(len(self.read("office.key")), 3000)


if __name__ == "__main__":
    unittest.main()
