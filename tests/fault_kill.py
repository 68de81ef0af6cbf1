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
import signal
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

    def stop_while_writing(self, process, complete_size):
        """Stops the process once one of its open files in the scratch folder
        but for its inputs and the target "out" (so the output being written,
        named or not) holds some bytes, and checks that it does not hold all
        of them yet."""
        folder = os.path.realpath(self.folder)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if process.poll() is not None:
                self.fail(f"the run ended before the signal, status {process.returncode}")
            for descriptor in os.listdir(f"/proc/{process.pid}/fd"):
                link = f"/proc/{process.pid}/fd/{descriptor}"
                try:
                    where = os.readlink(link)
                    size = os.stat(link).st_size
                except OSError:
                    continue
                # The target itself is only tried for writing, never
                # written, and may hold what it held before the run.
                if (where.startswith(folder + "/") and size > 0
                        and os.path.basename(where) not in ("crypted", "key", "out", PARAMETER_FILE)):
                    process.send_signal(signal.SIGSTOP)
                    self.assertLess(os.stat(link).st_size, complete_size)
                    return
            time.sleep(0.001)
        self.fail("the run wrote nothing within 60 s")


if __name__ == "__main__":
    unittest.main()
