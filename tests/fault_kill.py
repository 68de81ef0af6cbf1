"""SIGKILL at random moments of -e and -d of a file of some MiB, many times.

After every kill: the crypted file of -d is byte-identical; under the
requested output name stands either what stood there before the run or the
complete output (when the kill came after the rename), never a part; the only
other thing that may remain is the output rule's temporary file, which is
recognised by its name, checked to hold no header in the clear, and removed. The random moments are drawn from the
length of an uninterrupted run; the seed is printed so a run can be repeated
(ORVAN_KILL_SEED)."""

import os
import random
import signal
import time
import unittest

from fault_support import ScratchTest, temporary_name_pattern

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
        checks what it leaves under `output`. Returns how many runs finished
        before the kill and how many left a temporary file."""
        pattern = temporary_name_pattern(output)
        whole = self.duration(*arguments)
        os.remove(self.path(output))
        finished = temporaries = 0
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
                left = self.entries() - before
                for name in left:
                    self.assertRegex(name, pattern)
                    self.assertFalse(holds_plain_header(self.read(name)), name)
                    os.remove(self.path(name))
                temporaries += len(left)
                if os.path.exists(self.path(output)):
                    content = self.read(output)
                    self.assertFalse(holds_plain_header(content))
                    if not (existed and content == PREVIOUS):
                        self.assertTrue(is_complete(content), f"{len(content)} bytes under the name")
                    os.remove(self.path(output))
        print(f"{arguments[0]} of {self.size >> 10} KiB: {KILLS} kills over {whole:.2f} s, "
              f"{finished} runs finished first, {temporaries} temporary files removed")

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


if __name__ == "__main__":
    unittest.main()
