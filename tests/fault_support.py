"""What the fault tests share: the built programs, the texts they print, and
runs in a scratch folder.

The programs come from the environment variables ORVAN_EN and ORVAN_DE,
which CTest sets to the built executables.
"""

import os
import resource
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from orvan_testlib import ON_WINDOWS, command, console_text

PROGRAMS = {edition: os.path.abspath(os.environ.get("ORVAN_" + edition.upper(), ""))
            for edition in ("en", "de")}

# The texts the fault tests look for, per edition.
TEXTS = {
    "en": {
        "parameter_file_not_opened": "Error: The parameter file could not be openend!",
        "plain_file_not_opened": "Error: The plain file could not be opened!",
        "crypted_file_not_opened": "Error: The encrypted file could not be opened!",
        "key_file_not_opened": "Error: The key file could not be opened!",
        "key_file_short_encrypt": "Error: The key file is short. It must have at least 2 kbytes!",
        "key_file_short_decrypt": "Error: The key file is short. It needs at least %lu bytes!",
        "please_wait": "Please wait . . .",
        "file_encrypted": "File encrypted!",
        "file_decrypted": "File decrypted!",
        "crc_ok": "CRC ok!",
        "crc_wrong": "CRC wrong!",
        "plain_file_not_read": "Error: The plain file could not be read!",
        "plain_file_not_written": "Error: The plain file could not be written!",
        "crypted_file_not_read": "Error: The encrypted file could not be read!",
        "crypted_file_not_written": "Error: The encrypted file could not be written!",
        "key_file_not_read": "Error: The key file could not be read!",
        "same_file": "Error: Two of the given files are the same file!",
        "key_file_created": "The key file was created!",
        "key_file_not_written": "Error: The key file could not be written!",
        "plain_file_kept": "The existing plain file was left unchanged!",
        "wrong_key_or_damaged": "Error: Wrong key file, or the encrypted file is damaged!",
        "random_numbers_not_drawn": "Error: No random numbers could be drawn!",
    },
    "de": {
        "parameter_file_not_opened": "Fehler: Die Parameterdatei konnte nicht geoeffnet werden!",
        "plain_file_not_opened": "Fehler: Die Klardatei konnte nicht geoeffnet werden!",
        "crypted_file_not_opened": "Fehler: Die verschluesselte Datei konnte nicht geoeffnet werden!",
        "key_file_not_opened": "Fehler: Die Schluesseldatei konnte nicht geoeffnet werden!",
        "key_file_short_encrypt":
            "Fehler: Die Schluesseldatei ist zu kurz. Sie muss mindestens 2000 Byte lang sein!",
        "key_file_short_decrypt":
            "Fehler: Die Schluesseldatei ist zu kurz. Sie muss mindestens %lu Bytes lang sein!",
        "please_wait": "Bitte warten . . .",
        "file_encrypted": "Die Datei wurde verschluesselt!",
        "file_decrypted": "Datei entschluesselt!",
        "crc_ok": "CRC ok!",
        "crc_wrong": "CRC falsch!",
        "plain_file_not_read": "Fehler: Die Klardatei konnte nicht gelesen werden!",
        "plain_file_not_written": "Fehler: Die Klardatei konnte nicht geschrieben werden!",
        "crypted_file_not_read": "Fehler: Die verschluesselte Datei konnte nicht gelesen werden!",
        "crypted_file_not_written":
            "Fehler: Die verschluesselte Datei konnte nicht geschrieben werden!",
        "key_file_not_read": "Fehler: Die Schluesseldatei konnte nicht gelesen werden!",
        "same_file": "Fehler: Zwei der angegebenen Dateien sind dieselbe Datei!",
        "key_file_created": "Die Schluesseldatei wurde angelegt!",
        "key_file_not_written": "Fehler: Die Schluesseldatei konnte nicht geschrieben werden!",
        "plain_file_kept": "Die vorhandene Klardatei blieb unveraendert!",
        "wrong_key_or_damaged":
            "Fehler: Falsche Schluesseldatei, oder die verschluesselte Datei ist beschaedigt!",
        "random_numbers_not_drawn": "Fehler: Es konnten keine Zufallszahlen gezogen werden!",
    },
}

PARAMETER_FILE = "params"

# The texts that tell a working mode succeeded.
SUCCESS = ("file_encrypted", "file_decrypted", "crc_ok", "key_file_created")

# The last line of every outcome a working mode can end with.
OUTCOMES = {
    "-e": {"plain_file_not_opened", "crypted_file_not_opened", "key_file_not_opened",
           "key_file_short_encrypt", "file_encrypted", "plain_file_not_read",
           "crypted_file_not_written", "key_file_not_read", "same_file", "random_numbers_not_drawn"},
    "-d": {"crypted_file_not_opened", "key_file_not_opened", "key_file_short_decrypt",
           "plain_file_not_opened", "crc_ok", "crc_wrong", "plain_file_not_written",
           "crypted_file_not_read", "key_file_not_read", "same_file", "plain_file_kept",
           "wrong_key_or_damaged"},
    "-m": {"key_file_not_opened", "key_file_created", "key_file_not_written"},
}


class Run:
    """One finished run of a program: its status and its output lines."""

    def __init__(self, edition, status, output):
        self.edition = edition
        self.status = status
        self.lines = console_text(output).decode("utf-8", "replace").split("\n")
        if self.lines and self.lines[-1] == "":
            self.lines.pop()

    def says(self, key, *values):
        text = TEXTS[self.edition][key]
        return (text.replace("%lu", str(values[0])) if values else text) in self.lines

    def outcome(self):
        """The key of the last line's text, or None when it is no known text."""
        last = self.lines[-1] if self.lines else ""
        for key, text in TEXTS[self.edition].items():
            if "%lu" in text:
                head, tail = text.split("%lu")
                if last.startswith(head) and last.endswith(tail) and last[len(head):len(last) - len(tail)].isdigit():
                    return key
            elif last == text:
                return key
        return None

    def succeeded(self):
        return any(self.says(key) for key in SUCCESS)


def ignore_file_size_signal_and_limit(limit):
    """For preexec_fn: a write past `limit` bytes fails with EFBIG instead of
    killing the process."""

    def prepare():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    return prepare


class ScratchTest(unittest.TestCase):
    """A test in a fresh folder, with an empty parameter file beside it."""

    def setUp(self):
        for edition, program in PROGRAMS.items():
            if not os.path.isfile(program):
                self.fail(f"ORVAN_{edition.upper()} does not name the built program: {program!r}")
        self.folder = tempfile.mkdtemp(prefix="orvan-fault-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.parameters = self.write(PARAMETER_FILE, b"")

    def path(self, name):
        return os.path.join(self.folder, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as stream:
            stream.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as stream:
            return stream.read()

    def entries(self):
        """The names in the scratch folder, but for the parameter file."""
        return set(os.listdir(self.folder)) - {PARAMETER_FILE}

    def left_after_the_end(self, before):
        """The names in the scratch folder that were not there `before`, once
        the program that just ended has let go of its files. Under Wine the
        Wine server closes a killed program's files a moment after the
        process is gone, and only then is a file removed at its close."""
        deadline = time.monotonic() + (5 if ON_WINDOWS else 0)
        while True:
            left = self.entries() - before
            if not left or time.monotonic() >= deadline:
                return left
            time.sleep(0.01)

    def start(self, edition, *arguments, parameters=None, preexec_fn=None):
        """Starts a program in the scratch folder, with the empty parameter
        file unless another is named, and returns the process."""
        return subprocess.Popen(command(PROGRAMS[edition], *arguments, "-p", parameters or self.parameters),
                                cwd=self.folder, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, preexec_fn=preexec_fn)

    def run_program(self, edition, *arguments, parameters=None, preexec_fn=None, timeout=120):
        process = self.start(edition, *arguments, parameters=parameters, preexec_fn=preexec_fn)
        try:
            output, _ = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            self.fail(f"no outcome within {timeout} s: {arguments}")
        return Run(edition, process.returncode, output)

    def make_key(self, name="key", length=4000, authentication="fault tests"):
        run = self.run_program("en", "-m", "-a", authentication, "-l", str(length), "-k", name)
        self.assertTrue(run.says("key_file_created"), run.lines)
        return self.path(name)

    def encrypt(self, plain, crypted, key="key"):
        run = self.run_program("en", "-e", "-f", plain, "-c", crypted, "-k", key)
        self.assertTrue(run.says("file_encrypted"), run.lines)
        return self.path(crypted)

    def assert_outcome(self, run, mode, allowed=None):
        """The run ended with status 12 and one of the outcomes of `mode`
        (or of `allowed`), and no success was claimed beside an error."""
        self.assertEqual(run.status, 12, run.lines)
        outcome = run.outcome()
        self.assertIn(outcome, allowed if allowed is not None else OUTCOMES[mode], run.lines)
        if outcome not in SUCCESS and outcome not in ("crc_wrong", "plain_file_kept"):
            self.assertFalse(run.succeeded(), run.lines)
        return outcome
