"""The batch file of README.txt's "Scripting with cmd", run by Windows' cmd
(under Wine, Wine's): it encrypts every .txt file of its folder and ends
with status 0, each crypted file decrypting to its plain file; when one of
them cannot be encrypted it ends with status 1 at the first one."""

import os
import pathlib
import shutil
import subprocess
import unittest

from orvan_testlib import ScratchFolderTest, command, console_text, edition, text

README = pathlib.Path(__file__).resolve().parent.parent / "packaging" / "windows" / "README.txt"


def batch_file():
    """The recipe as README.txt shows it, indented by four blanks, from its
    "@echo off" to the blank line after its last "exit /b 0"."""
    text = README.read_text(encoding="utf-8")
    section = text[text.index("Scripting with cmd"):text.index("Scripting with PowerShell")]
    lines = section.splitlines()
    start = lines.index("    @echo off")
    end = max(at for at, line in enumerate(lines) if line == "    exit /b 0")
    return "".join(line[4:] + "\r\n" for line in lines[start:end + 1])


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


if __name__ == "__main__":
    unittest.main()
