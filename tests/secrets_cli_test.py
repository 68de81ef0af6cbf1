"""What a running -m of both built programs shows of its secrets: the
authentication given with -a is gone from /proc/<pid>/cmdline while the key
file is being made, wherever -a stood, core dumps are off, and no other
process of the same user can read the program's memory."""

import os
import resource
import subprocess
import time
import unittest

import signal
import termios

from orvan_testlib import (OtherUser, ScratchFolderTest, edition, needs_another_user, printed, run_in, run_on_terminal,
                           text, windows_lacks)

AUTHENTICATION = "Zq7 open sesame"
# Long enough to be seen running: the kill comes long before its end.
LONGEST_LENGTH = "4294967295"


def layouts(parameter_file, key_file, length):
    """The same -m run with -a first, in the middle and last."""
    secret = ["-a", AUTHENTICATION]
    rest = ["-p", parameter_file, "-k", key_file, "-l", length]
    return {
        "first": secret + ["-m"] + rest,
        "middle": ["-m", "-p", parameter_file] + secret + ["-k", key_file, "-l", length],
        "last": ["-m"] + rest + secret,
    }


def core_limit_allowed():
    """A preexec_fn that allows the child core files, so that only the
    program itself can turn them off."""
    _, hard = resource.getrlimit(resource.RLIMIT_CORE)
    allowed = 1 << 30 if hard == resource.RLIM_INFINITY or os.geteuid() == 0 else hard
    return lambda: resource.setrlimit(resource.RLIMIT_CORE, (allowed, allowed))


def core_file_limits(pid):
    """The soft and hard core file limit from /proc/<pid>/limits."""
    with open(f"/proc/{pid}/limits", encoding="ascii") as limits:
        for line in limits:
            if line.startswith("Max core file size"):
                return line.split()[4:6]
    raise AssertionError("no core file size in /proc/%d/limits" % pid)


@windows_lacks("/proc/<pid>/cmdline or core-file limits; its command line stays readable to the user")
class RunningKeyFileGeneration(ScratchFolderTest):
    SCRATCH_PREFIX = "orvan-secrets-"
    SCRATCH_FILES = {"params": b""}

    def setUp(self):
        super().setUp()
        self.parameters = self.path("params")

    def start(self, arguments):
        child = subprocess.Popen(arguments, cwd=self.folder, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 preexec_fn=core_limit_allowed())

        def stop():
            if child.poll() is None:
                child.kill()
            child.wait()

        self.addCleanup(stop)
        return child

    def test_the_authentication_leaves_the_process_list(self):
        for language in ("en", "de"):
            for where, rest in layouts(self.parameters, "/dev/null", LONGEST_LENGTH).items():
                with self.subTest(language=language, where=where):
                    arguments = [edition(language)] + rest
                    given = b"".join(a.encode() + b"\0" for a in arguments)
                    blanked = given.replace(b"\0" + AUTHENTICATION.encode() + b"\0",
                                            b"\0" * (len(AUTHENTICATION) + 2))
                    program = given[:given.index(b"\0") + 1]
                    child = self.start(arguments)
                    # Until the program runs, the list shows the starting
                    # process's arguments (or nothing, in the instant of the
                    # exec); then, until the scan, the arguments as given.
                    # Wait for the scan, but not for ever.
                    deadline = time.monotonic() + 30
                    while True:
                        with open(f"/proc/{child.pid}/cmdline", "rb") as cmdline:
                            shown = cmdline.read()
                        if (shown.startswith(program) and shown != given) or time.monotonic() > deadline:
                            break
                        time.sleep(0.01)
                    limits = core_file_limits(child.pid)
                    self.assertIsNone(child.poll(), "the key file generation ended too soon to be seen")
                    self.assertEqual(shown, blanked)
                    self.assertNotIn(AUTHENTICATION[1:4].encode(), shown)
                    self.assertEqual(limits, ["0", "0"])
                    child.kill()
                    child.wait()

    @needs_another_user
    def test_other_processes_of_the_user_cannot_read_its_memory(self):
        # A process marked not dumpable has its /proc/<pid> entries owned by
        # root, so that another process of the same user can neither attach
        # to it nor open /proc/<pid>/mem.
        user = OtherUser.for_test(self)
        for language in ("en", "de"):
            with self.subTest(language=language):
                program = user.program(edition(language))
                child = self.start(user.command(program, "-m", "-p", "/dev/null", "-a", AUTHENTICATION,
                                                "-k", "/dev/null", "-l", LONGEST_LENGTH))
                deadline = time.monotonic() + 30
                owner = None
                while time.monotonic() < deadline and child.poll() is None:
                    try:
                        started = os.path.realpath(f"/proc/{child.pid}/exe") == os.path.realpath(program)
                        owner = os.stat(f"/proc/{child.pid}/mem").st_uid
                    except OSError:
                        started = False
                    if started and owner == 0:
                        break
                    time.sleep(0.01)
                self.assertIsNone(child.poll(), "the key file generation ended too soon to be seen")
                self.assertEqual(owner, 0)
                with open(f"/proc/{child.pid}/status", encoding="ascii") as status:
                    self.assertIn(f"Uid:\t{user.uid}\t", status.read())
                child.kill()
                child.wait()

    def test_the_echo_still_shows_one_asterisk_per_character(self):
        key = self.path("key")
        for language in ("en", "de"):
            for where, rest in layouts(self.parameters, key, "2000").items():
                with self.subTest(language=language, where=where):
                    status, out, _ = run_in(self.folder, language, rest)
                    self.assertEqual(status, 12)
                    lines = out.decode("latin-1").split("\n")
                    self.assertIn(text(language, "echo_authentication", "*" * len(AUTHENTICATION)), lines)
                    self.assertNotIn(AUTHENTICATION.encode(), out)
                    self.assertEqual(os.path.getsize(key), 2000)


@windows_lacks("pseudo-terminals")
class AuthenticationAskedOnTheTerminal(ScratchFolderTest):
    """-m without an authentication asks for it on the terminal, twice, with
    echo off, and makes the key file only when both answers agree."""

    SCRATCH_PREFIX = "orvan-prompt-"
    SCRATCH_FILES = {"params": b"-l 3000\n"}

    def test_two_agreeing_answers_make_the_key_file_of_the_authentication(self):
        secret = "Schl\u00fcssel 7".encode()
        run_in(self.folder, "en", ["-m", "-p", "params", "-k", "given.key", "-a", secret])
        for language in ("en", "de"):
            with self.subTest(language=language):
                if os.path.exists(self.path("asked.key")):
                    os.remove(self.path("asked.key"))  # else the run asks first whether to replace it
                status, out, _, shown, modes = run_on_terminal(
                    language, ["-m", "-p", "params", "-k", "asked.key"], self.folder,
                    typed=[secret + b"\n", secret + b"\n"])
                self.assertEqual(status, 12, out)
                # Each prompt, then the line end the terminal shows for the Enter typed.
                prompts = [text(language, "prompt_authentication"), text(language, "prompt_authentication_again")]
                self.assertEqual(shown.replace(b"\r\n", b"\n"), b"".join(p.encode() + b"\n" for p in prompts))
                self.assertIn(printed(language, ("echo_authentication", "*" * len(secret))), out)
                self.assertNotIn(secret, out)
                self.assertEqual(self.read("asked.key"), self.read("given.key"))
                self.assertTrue(modes & termios.ECHO, "echo is back on")

    def test_answers_that_differ_make_nothing(self):
        for language in ("en", "de"):
            with self.subTest(language=language):
                status, out, _, shown, modes = run_on_terminal(
                    language, ["-m", "-p", "params", "-k", "asked.key"], self.folder,
                    typed=[b"open sesame\n", b"open sesam\n"])
                self.assertEqual((status, out), (12, printed(language, "authentication_differs")))
                self.assertNotIn(b"sesam", shown)
                self.assertFalse(os.path.exists(self.path("asked.key")))
                self.assertTrue(modes & termios.ECHO)

    def test_an_empty_answer_is_no_authentication(self):
        status, out, _, _, _ = run_on_terminal("en", ["-m", "-p", "params", "-k", "asked.key"], self.folder,
                                               typed=[b"\n"])
        self.assertEqual(status, 12)
        self.assertTrue(out.endswith(printed("en", "authentication_missing")), out)
        self.assertFalse(os.path.exists(self.path("asked.key")))

    def test_ctrl_c_at_the_prompt_ends_the_run_with_echo_back_on(self):
        status, out, _, _, modes = run_on_terminal("en", ["-m", "-p", "params", "-k", "asked.key"], self.folder,
                                                   typed=[b"half a sec\x03"])
        self.assertEqual(status, -signal.SIGINT)
        self.assertEqual(out, b"")
        self.assertTrue(modes & termios.ECHO, "echo is back on after Ctrl-C")
        self.assertEqual(os.listdir(self.folder), ["params"])

    def test_without_a_terminal_nothing_is_asked(self):
        # The tests run in a session without a controlling terminal.
        status, out, err = run_in(self.folder, "en", ["-m", "-p", "params", "-k", "asked.key"])
        self.assertEqual(status, 12)
        self.assertTrue(out.endswith(printed("en", "authentication_missing")), out)
        self.assertEqual(err, b"")


if __name__ == "__main__":
    unittest.main()
