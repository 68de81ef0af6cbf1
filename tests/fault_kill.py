"""SIGKILL at random moments of -e and -d of a file of some MiB, many times;
SIGINT, SIGTERM, SIGHUP and SIGPIPE in the middle of -d (on Windows Ctrl-C,
which is what a SIGINT becomes under Wine).

After every kill: the crypted file of -d is byte-identical; under the
requested output name stands either what stood there before the run or the
complete output (when the kill came after the rename), never a part; nothing
else is left, not even a temporary file (the output has no name until it is
complete; on Windows it is removed at its close until then). The
exceptions are kills in two instants that nothing can close: after the
complete output was kept and before it was moved over the target, which
leaves the whole output under its temporary name; and on Windows between
making the temporary file and marking it for removal at close, which leaves
it empty. Under Wine each instant takes about a millisecond. Either may
happen once in a test's kills; a part of the output, never. After one of
the other signals the program has ended by that signal and left nothing
either. The random moments are drawn from the length
of an uninterrupted run; the seed is printed so a run can be repeated
(ORVAN_KILL_SEED)."""

import os
import random
import resource
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from orvan_testlib import ON_WINDOWS, PARAMETER_FILE, ScratchTest, console_text, printed, windows_lacks

# How Windows ends a run by Ctrl-C (STATUS_CONTROL_C_EXIT).
CONTROL_C_EXIT = 0xC000013A

KILLS = 20
# The plain file is sized so that one uninterrupted run takes about this long
# (a sanitizer build runs several times slower), between these bounds.
RUN_SECONDS = 0.5
SMALLEST, LARGEST = 1 << 20, 16 << 20
PREVIOUS = b"what the output held before the run\n"


def holds_plain_header(content):
    """Whether `content` starts with the header of "plain" in the clear: two
    blank-padded decimal fields, the name's length and the name."""
    fields = content[:16]
    return (len(content) >= 22 and content[16:22] == bytes([5]) + b"plain"
            and all(c in b" 0123456789" for c in fields))


class KilledRuns(ScratchTest):

    def setUp(self):
        super().setUp()
        seed = int(os.environ.get("ORVAN_KILL_SEED", time.time_ns() % 1_000_000))
        print(f"ORVAN_KILL_SEED={seed}")
        self.random = random.Random(seed)
        self.make_key(length=100_000)
        self.write("probe", self.random.randbytes(SMALLEST))
        seconds = self.duration("-e", "-f", "probe", "-c", "probe.crypted", "-k", "key")
        size = int(SMALLEST * RUN_SECONDS / max(seconds, 1e-3))
        self.size = min(max(size, SMALLEST), LARGEST)
        for name in ("probe", "probe.crypted"):
            os.remove(self.path(name))
        self.plain = self.random.randbytes(self.size)
        self.write("plain", self.plain)
        self.encrypt("plain", "crypted")
        self.crypted = self.read("crypted")

    def duration(self, *arguments):
        start = time.monotonic()
        self.run_program("en", *arguments)
        return time.monotonic() - start

    def kill_at_random(self, arguments, output, is_complete):
        """Runs `arguments` KILLS times, each killed at a random moment, and
        checks what it leaves under `output`."""
        whole = self.duration(*arguments)
        os.remove(self.path(output))
        finished = 0
        left_over = []
        for attempt in range(KILLS):
            existed = attempt % 2 == 1
            if existed:
                self.write(output, PREVIOUS)
            before = self.entries() | {output}
            process = self.start("en", *arguments)
            time.sleep(self.random.uniform(0, whole * 1.1))
            process.send_signal(signal.SIGKILL)
            process.communicate()
            finished += process.returncode == 12

            with self.subTest(attempt=attempt, existed=existed):
                self.assertEqual(self.read("crypted"), self.crypted)
                left = self.left_after_the_end(before)
                for name in left:
                    content = self.read(name)
                    os.remove(self.path(name))
                    self.assertFalse(holds_plain_header(content), name)
                    self.assertTrue(not content or is_complete(content), f"{name}: {len(content)} bytes left")
                    left_over.append(name)
                if os.path.exists(self.path(output)):
                    content = self.read(output)
                    self.assertFalse(holds_plain_header(content))
                    if not (existed and content == PREVIOUS):
                        self.assertTrue(is_complete(content), f"{len(content)} bytes under the name")
                    os.remove(self.path(output))
        print(f"{arguments[0]} of {self.size >> 10} KiB: {KILLS} kills over {whole:.2f} s, "
              f"{finished} runs finished first, {len(left_over)} left a temporary file")
        self.assertLessEqual(len(left_over), 1, left_over)

    def test_kill_during_encryption(self):
        expected_length = 25 + len("plain") + self.size

        def complete(content):
            if len(content) != expected_length:
                return False
            self.write("check.crypted", content)
            run = self.run_program("en", "-d", "-c", "check.crypted", "-k", "key", "-f", "check.plain")
            os.remove(self.path("check.crypted"))
            os.remove(self.path("check.plain"))
            return run.says("crc_ok")

        self.kill_at_random(["-e", "-f", "plain", "-c", "out", "-k", "key"], "out", complete)

    def test_kill_during_decryption(self):
        self.kill_at_random(["-d", "-c", "crypted", "-k", "key", "-f", "out"], "out",
                            lambda content: content == self.plain)


class InterruptedRuns(ScratchTest):
    """A run of -d ended by a signal that can be caught, after "Please wait"
    and before its end."""

    def test_signals_end_the_run_and_leave_nothing(self):
        # Windows has only Ctrl-C of these (a SIGINT under Wine), which ends
        # a run with its own status, of which the host keeps the low 8 bits.
        endings = ([(signal.SIGINT, CONTROL_C_EXIT & 0xFF)] if ON_WINDOWS else
                   [(number, -number) for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE)])
        self.make_key(length=100_000)
        plain = random.Random(9).randbytes(4 * SMALLEST)
        self.write("plain", plain)
        self.encrypt("plain", "crypted")
        crypted = self.read("crypted")
        for signal_number, status in endings:
            for existed in (False, True):
                with self.subTest(signal=signal_number.name, existed=existed):
                    if existed:
                        self.write("out", PREVIOUS)
                    elif os.path.exists(self.path("out")):
                        os.remove(self.path("out"))
                    before = self.entries() | {"out"}
                    process = self.start("en", "-d", "-c", "crypted", "-k", "key", "-f", "out")
                    # Stopped while the output grows, the run is surely in its
                    # middle when the signal comes.
                    self.stop_while_writing(process, len(plain))
                    process.send_signal(signal_number)
                    process.send_signal(signal.SIGCONT)
                    output, _ = process.communicate(timeout=60)
                    self.assertEqual(process.returncode, status, output)
                    self.assertEqual(self.left_after_the_end(before), set())
                    if existed:
                        self.assertEqual(self.read("out"), PREVIOUS)
                    else:
                        self.assertFalse(os.path.exists(self.path("out")))
                    self.assertEqual(self.read("crypted"), crypted)

    @windows_lacks("SIGHUP")
    def test_a_signal_ignored_from_the_start_stays_ignored(self):
        self.make_key(length=100_000)
        plain = random.Random(10).randbytes(4 * SMALLEST)
        self.write("plain", plain)
        self.encrypt("plain", "crypted")
        process = self.start("en", "-d", "-c", "crypted", "-k", "key", "-f", "out",
                             preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
        self.stop_while_writing(process, len(plain))
        process.send_signal(signal.SIGHUP)
        process.send_signal(signal.SIGCONT)
        output, _ = process.communicate(timeout=60)
        self.assertEqual(process.returncode, 12)
        self.assertTrue(console_text(output).endswith(printed("en", "crc_ok")), output)
        self.assertEqual(self.read("out"), plain)



def mount_without_nameless_files(test, folder):
    """Shows `folder` through bindfs, a file system in user space that
    refuses files without a name (O_TMPFILE), at a new mount point that the
    test unmounts after it; returns the mount point, or skips the test where
    bindfs is not installed or cannot mount here."""
    if not shutil.which("bindfs"):
        test.skipTest("bindfs is not installed")
    mount_point = tempfile.mkdtemp(prefix="orvan-bindfs-")
    test.addCleanup(os.rmdir, mount_point)
    done = subprocess.run(["bindfs", folder, mount_point], capture_output=True, check=False)
    if done.returncode != 0:
        test.skipTest("bindfs cannot mount here: " + done.stderr.decode(errors="replace"))
    # Lazily, so that a test that failed with a run still stopped in it does
    # not keep the mount.
    test.addCleanup(subprocess.run, ["umount", "-l", mount_point], check=True)
    try:
        os.close(os.open(mount_point, os.O_TMPFILE | os.O_WRONLY, 0o600))
        test.skipTest("this bindfs takes files without a name")
    except OSError:
        pass
    return mount_point


@windows_lacks("FUSE")
class RunsOnAFileSystemWithoutNamelessFiles(ScratchTest):
    """Where the output must be made under its temporary name from the start,
    every signal that ends the program removes it; a SIGKILL, which nothing
    can catch, leaves it under a name that tells what it is."""

    def setUp(self):
        super().setUp()
        self.folder = mount_without_nameless_files(self, self.folder)
        self.make_key(length=100_000)
        self.plain = random.Random(11).randbytes(4 * SMALLEST)
        self.write("plain", self.plain)

    def test_every_ending_signal_leaves_nothing(self):
        signals = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE, signal.SIGQUIT,
                   signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF,
                   signal.SIGXCPU, signal.SIGXFSZ, signal.SIGRTMIN]
        for signal_number in signals:
            with self.subTest(signal=signal_number):
                before = self.entries()
                process = self.start("en", "-e", "-f", "plain", "-c", "out", "-k", "key",
                                     preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)))
                self.stop_while_writing(process, len(self.plain))
                process.send_signal(signal_number)
                process.send_signal(signal.SIGCONT)
                output, _ = process.communicate(timeout=60)
                self.assertEqual(process.returncode, -signal_number, output)
                self.assertEqual(self.left_after_the_end(before), set())

    def test_a_file_size_limit_ends_the_run_and_leaves_nothing(self):
        # What `ulimit -f` in a shell gives: SIGXFSZ at its default action.
        def limited():
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            resource.setrlimit(resource.RLIMIT_FSIZE, (SMALLEST, SMALLEST))

        before = self.entries()
        run = self.run_program("en", "-e", "-f", "plain", "-c", "out", "-k", "key", preexec_fn=limited)
        self.assertEqual(run.status, -signal.SIGXFSZ, run.lines)
        self.assertEqual(self.left_after_the_end(before), set())

    def test_what_a_kill_leaves_says_what_it_is(self):
        before = self.entries()
        process = self.start("en", "-e", "-f", "plain", "-c", "out", "-k", "key")
        self.stop_while_writing(process, len(self.plain))
        process.send_signal(signal.SIGKILL)
        process.communicate(timeout=60)
        left = self.left_after_the_end(before)
        self.assertEqual(len(left), 1, left)
        self.assertRegex(left.pop(), r"^\.out\.orvan-partial-[A-Za-z0-9]{6}$")


if __name__ == "__main__":
    unittest.main()
