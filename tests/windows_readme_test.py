"""The worked examples of README.txt, read from it and run by Windows' cmd
(under Wine, Wine's).

The batch file of "Scripting with cmd" encrypts every .txt file of its
folder and ends with status 0, each crypted file decrypting to its plain
file; when one of them cannot be encrypted it ends with status 1 at the
first one.

The first run and the parameter file's example run one after another in one
cmd in a scratch folder, as written, and do what the text says. In place of
the user's Documents and C:\\Tools\\orvan stand folders of the scratch
folder, the latter on the PATH, as the text advises; the parameter file is
written as Notepad would, not by Notepad. PowerShell, which Wine lacks, runs
none of its examples."""

import os
import shutil
import subprocess
import unittest

from document_examples import WINDOWS_README, Session, block
from orvan_testlib import ScratchFolderTest, command, console_text, edition, text


def batch_file():
    """The recipe as README.txt shows it, from its "@echo off" to its last
    "exit /b 0"."""
    return "".join(line + "\r\n" for line in block(WINDOWS_README, "Scripting with cmd", "@echo off"))


def windows_path(path):
    """The path under which Windows programs under Wine see `path`."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class BatchRecipe(ScratchFolderTest):
    SCRATCH_PREFIX = "orvan-readme-"
    PLAINS = {"a.txt": b"first letter\r\n", "b.txt": b"second letter\r\n"}
    SCRATCH_FILES = {"office.par": b"-k office.key\r\n-a the recipe's authentication\r\n-l 4000\r\n", **PLAINS}

    def setUp(self):
        super().setUp()
        shutil.copy(edition("en"), self.path("orvan-en.exe"))
        self.write("encrypt_all.cmd", batch_file().encode())

    def run_in_folder(self, program, *arguments):
        return subprocess.run(command(program, *arguments), cwd=self.folder, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=120, check=False)

    def test_every_file_is_encrypted(self):
        made = self.run_in_folder(edition("en"), "-m", "-p", "office.par")
        self.assertEqual(made.returncode, 12)
        done = self.run_in_folder("cmd", "/c", "encrypt_all.cmd")
        self.assertEqual(done.returncode, 0, done.stdout)
        for name, content in self.PLAINS.items():
            with self.subTest(name=name):
                back = self.run_in_folder(edition("en"), "-d", "-p", "office.par", "-c", name + ".cry",
                                          "-f", name + ".back")
                self.assertEqual(console_text(back.stdout).splitlines()[-1], text("en", "crc_ok").encode())
                self.assertEqual(self.read(name + ".back"), content)

    def test_a_failure_stops_the_loop(self):
        # No key file: the first encryption fails with status 12 and an error
        # as its last line.
        done = self.run_in_folder("cmd", "/c", "encrypt_all.cmd")
        self.assertEqual(done.returncode, 1, done.stdout)
        self.assertIn(text("en", "key_file_not_opened").encode(), done.stdout)
        self.assertEqual(sorted(name for name in os.listdir(self.folder) if name.endswith(".cry")), [])



class WorkedExamples(ScratchFolderTest):
    SCRATCH_PREFIX = "orvan-readme-"
    LETTER = b"Dear Anna,\r\nthe keys are in the usual place.\r\n"

    def setUp(self):
        super().setUp()
        self.documents = self.path("Documents")
        self.tools = self.path("Tools/orvan")
        os.makedirs(self.tools)
        shutil.copy(edition("en"), os.path.join(self.tools, "orvan-en.exe"))
        self.write("Documents/LETTER.TXT", self.LETTER)
        self.stand_ins = {"%USERPROFILE%\\Documents": windows_path(self.documents),
                          "C:\\Tools\\orvan": windows_path(self.tools),
                          "C:\\Users\\anna\\Documents": windows_path(self.documents)}

    def as_here(self, line):
        for written, here in self.stand_ins.items():
            line = line.replace(written, here)
        return line

    def commands(self, title, first_line):
        """The commands of a block, without the column that says what each
        does."""
        return [self.as_here(line.split("  ")[0]) for line in block(WINDOWS_README, title, first_line)]

    def assert_ends_with(self, result, identifier):
        self.assertEqual(result[0], 12, result[1])
        self.assertEqual(result[1].splitlines()[-1], text("en", identifier), result[1])

    def in_documents(self, name):
        with open(os.path.join(self.documents, name), "rb") as stream:
            return stream.read()

    def run_session(self, cwd, *commands):
        """Runs `commands` in one cmd in `cwd`, with the programs' folder on
        the PATH; returns the status and output of each."""
        session = Session("cmd")
        session.add(*commands)
        self.write("examples.cmd", session.script().encode())
        environment = dict(os.environ, WINEPATH=windows_path(self.tools))
        return session.run(command("cmd", "/c", windows_path(self.path("examples.cmd"))), cwd=cwd, env=environment)

    def test_the_first_run_and_the_parameter_file_run_as_written_in_order(self):
        first_run = "A first run in the Command Prompt"
        went, made, encrypted, decrypted = self.run_session(
            self.folder, *self.commands(first_run, "cd /d"),
            *self.commands(first_run, "C:\\Tools\\orvan\\orvan-en.exe -e"))
        self.assertEqual(went[0], 0, went[1])
        self.assert_ends_with(made, "key_file_created")
        self.assertEqual(len(self.in_documents("office.key")), 100000)
        self.assert_ends_with(encrypted, "file_encrypted")
        # The last line of the decryption is "CRC ok!": BACK.TXT holds
        # exactly what LETTER.TXT held.
        self.assert_ends_with(decrypted, "crc_ok")
        self.assertEqual(self.in_documents("BACK.TXT"), self.LETTER)
        # Then, in the same folder, with the parameter file, and the
        # programs from the PATH; what the first run made goes, so that
        # what follows is seen to make it again.
        os.remove(os.path.join(self.documents, "BACK.TXT"))
        notepad = "A parameter file made with Notepad"
        parameters = [self.as_here(line) for line in block(WINDOWS_README, notepad, "-k ")]
        self.write("Documents/office.par", "".join(line + "\r\n" for line in parameters).encode())
        os.remove(os.path.join(self.documents, "office.key"))
        made, encrypted, decrypted, checked = self.run_session(
            self.documents, *self.commands(notepad, "orvan-en -m"),
            *self.commands("Scripting with PowerShell", "orvan-en -d -p office.par -c LETTER.CRY -f NUL"))
        self.assert_ends_with(made, "key_file_created")
        self.assertEqual(len(self.in_documents("office.key")), 100000)
        self.assert_ends_with(encrypted, "file_encrypted")
        self.assert_ends_with(decrypted, "crc_ok")
        self.assertEqual(self.in_documents("BACK.TXT"), self.LETTER)
        # A crypted file checked by decrypting it into NUL.
        self.assert_ends_with(checked, "crc_ok")
        self.assertEqual(sorted(os.listdir(self.documents)),
                         ["BACK.TXT", "LETTER.CRY", "LETTER.TXT", "office.key", "office.par"])

if __name__ == "__main__":
    unittest.main()
