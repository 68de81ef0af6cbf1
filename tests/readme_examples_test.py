"""The worked examples of README.md, read from it and run as written, one
after another in a scratch folder (those of a section in one shell), with
the programs on the PATH: each does what its comment and the text around it
say.

Stand-ins take the place of what a scratch folder lacks: the folder of the
parameter file's key file (/home/anna/keys) is one in the scratch folder,
"ssh archive" runs its command here, and where less is missing, cat reads
the pipe."""

import json
import os
import subprocess
import tarfile
import unittest

from document_examples import README, Session, block, shell_commands
from orvan_testlib import ScratchFolderTest, edition, program, program_text, text

LETTER = b"Dear Anna,\nthe keys are in the usual place.\n"
JOURNAL = b"earlier lines\n"
# "ssh archive COMMAND" runs COMMAND here, and a pager on a pipe shows
# what it reads, as less does, also where less is not installed.
STAND_IN = 'ssh() { shift; "$@"; }; command -v less >/dev/null || less() { cat; }'


class ReadmeExamples(ScratchFolderTest):
    SCRATCH_PREFIX = "orvan-readme-"
    SCRATCH_FILES = {"letter.txt": LETTER, "letters.txt": JOURNAL}

    def setUp(self):
        super().setUp()
        os.mkdir(self.path("keys"))
        self.write("letters/first.txt", b"first\n")
        self.write("letters/second.txt", b"second\n")
        parameters = "\n".join(block(README, "The parameter file", "-k ")) + "\n"
        self.write("office.par", parameters.replace("/home/anna/keys", self.path("keys")).encode())

    def assert_ends_with(self, result, status, identifier):
        self.assertEqual(result[0], status, result[1])
        self.assertEqual(result[1].splitlines()[-1], text("en", identifier), result[1])

    def run_session(self, *commands):
        """Runs `commands` in one shell in the scratch folder, with the
        programs on the PATH; returns the status and output of each."""
        session = Session("sh")
        session.add(STAND_IN, *commands)
        environment = dict(os.environ, PATH=os.path.dirname(edition("en")) + os.pathsep + os.environ["PATH"])
        stood_in, *results = session.run(["sh", "-c", session.script()], cwd=self.folder, env=environment)
        self.assertEqual(stood_in[0], 0, stood_in[1])
        return results

    def test_the_examples_run_as_written_in_order(self):
        made, encrypted, decrypted = self.run_session(
            *shell_commands(block(README, "The parameter file", "orvan-en -m")))
        # makes office.key, 100000 bytes
        self.assert_ends_with(made, 12, "key_file_created")
        self.assertEqual(os.path.getsize(self.path("keys/office.key")), 100000)
        # writes letter.crypt
        self.assert_ends_with(encrypted, 12, "file_encrypted")
        # writes back.txt, the same as letter.txt; "CRC ok!"
        self.assert_ends_with(decrypted, 12, "crc_ok")
        self.assertEqual(self.read("back.txt"), LETTER)

        (function, function_used, checked, into_pipe, tar_piped, ssh_piped, appended, loop, converted,
         made_from_dos) = self.run_session(
            *shell_commands(block(README, "Scripting", "# orvan_ok")),
            *shell_commands(block(README, "Scripting", "orvan_ok orvan-en -d")),
            *shell_commands(block(README, "Scripting", "orvan-en -d -p office.par -c letter.crypt -f /dev/fd/3 3>&1")),
            *shell_commands(block(README, "Scripting", "orvan-en -d -p office.par -c letter.crypt -f /dev/fd/3 3>>")),
            *shell_commands(block(README, "Scripting", "for f in")),
            *shell_commands(block(README, "Scripting", "printf")))
        # orvan_ok shows the lines and succeeds only when the mode did.
        self.assertEqual(function[0], 0)
        self.assert_ends_with(function_used, 0, "file_encrypted")
        self.assert_ends_with(checked, 0, "crc_ok")

        # Decrypted into a pipe, with the messages elsewhere.
        self.assertEqual(into_pipe, (0, LETTER.decode()))
        # Encrypted from a pipe: the crypted file holds what tar wrote.
        self.assert_ends_with(tar_piped, 12, "file_encrypted")
        self.assertEqual(self.run_edition("-d", "-c", "letters.tar.crypt", "-f", "letters.tar"), text("en", "crc_ok"))
        with tarfile.open(self.path("letters.tar")) as archive:
            self.assertEqual({member.name: archive.extractfile(member).read()
                              for member in archive.getmembers() if member.isfile()},
                             {"letters/first.txt": b"first\n", "letters/second.txt": b"second\n"})
        # Decrypted from a pipe, into the plain file named with -f.
        self.assert_ends_with(ssh_piped, 12, "crc_ok")
        # 3>> appends: the journal keeps its earlier lines.
        self.assert_ends_with(appended, 12, "crc_ok")
        self.assertEqual(self.read("letters.txt"), JOURNAL + LETTER)

        # The loop encrypts every .txt file, one after another.
        self.assertEqual(loop[0], 0, loop[1])
        self.assertEqual(loop[1].splitlines().count(text("en", "file_encrypted")), 3)
        for name in ("letter.txt", "back.txt", "letters.txt"):
            with self.subTest(name=name):
                self.assertEqual(self.run_edition("-d", "-c", name + ".crypt", "-f", name + ".back"),
                                 text("en", "crc_ok"))
                self.assertEqual(self.read(name + ".back"), self.read(name))

        # The authentication in code page 850: nine bytes, nine asterisks.
        self.assertEqual(converted[0], 0)
        self.assertEqual(self.read("dos.par"), b"-a Schl\x81ssel\n")
        self.assert_ends_with(made_from_dos, 12, "key_file_created")
        self.assertIn(text("en", "echo_authentication", "*" * 9), made_from_dos[1].splitlines())

    def test_the_orvan_examples_run_as_written(self):
        # The first line asks for the authentication on a terminal, which
        # the test has not: the key file is made from a file beforehand.
        self.write("auth", b"the authentication\n")
        subprocess.run([program(), "keygen", "-q", "-l", "1000000", "--authentication-file", "auth", "office.key"],
                       cwd=self.folder, check=True)
        self.write("letters/march.txt", b"march\n")
        commands = shell_commands(block(README, "The orvan program", "orvan keygen"))
        self.assertTrue(commands[0].startswith("orvan keygen -l 1000000 office.key"), commands[0])
        encrypted, verified, restored, inspected = self.run_session(*commands[1:])
        for result in (encrypted, verified, restored, inspected):
            self.assertEqual(result[0], 0, result[1])
        self.assertIn("orvan: letters/march.txt: " + program_text("en", "encrypted", "letters/march.txt.crypt"),
                      encrypted[1])
        for name in ("first.txt", "second.txt", "march.txt"):
            self.assertEqual(self.read("restored/" + name), self.read("letters/" + name))
        self.assertRegex(inspected[1], r"^letters/march\.txt\.crypt: stored name march\.txt, 6 bytes, ")

        piped, listed = self.run_session(*shell_commands(block(README, "The orvan program", "tar -cf - letters")))
        # The messages are on standard error, which the session shows too.
        self.assertEqual(piped, (0, "orvan: -: " + program_text("en", "encrypted", "letters.tar.crypt") + "\n"))
        self.assertEqual(listed[0], 0, listed[1])
        self.assertIn("letters/march.txt", listed[1].splitlines())

        shown = block(README, "The orvan program", "$ orvan verify --json")
        (checked,) = self.run_session(shown[0][2:])
        self.assertEqual(checked[0], 0, checked[1])
        objects = [json.loads(line) for line in checked[1].splitlines() if line.startswith("{")]
        self.assertEqual(len(objects), 3)  # the three letters
        self.assertEqual([list(entry) for entry in objects], [list(json.loads(shown[1]))] * 3)
        self.assertEqual({entry["outcome"] for entry in objects}, {"ok"})

    def run_edition(self, *arguments):
        """Runs the English edition in the scratch folder with the README's
        parameter file; returns its last line."""
        done = subprocess.run([edition("en"), *arguments, "-p", "office.par"], cwd=self.folder,
                              stdin=subprocess.DEVNULL, capture_output=True, check=False, timeout=60)
        self.assertEqual(done.returncode, 12, done.stdout)
        return done.stdout.decode().splitlines()[-1]


if __name__ == "__main__":
    unittest.main()
