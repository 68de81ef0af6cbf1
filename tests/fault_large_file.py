"""A round trip of a sparse file of 4.5 GiB, past every 32-bit count: -e and
-d both finish, the crypted file is 25 + name length bytes longer, "CRC ok!",
and the plain file comes back byte for byte. Needs about 9 GiB of free disk
(the crypted and the decrypted file are not sparse); a long test."""

import hashlib
import os
import shutil
import time
import unittest

from orvan_testlib import ScratchTest

SIZE = 4 * 1024 ** 3 + 512 * 1024 ** 2
MARKS = (0, 2 ** 31 - 1, 2 ** 31, 2 ** 32 - 1, 2 ** 32, 2 ** 32 + 1, SIZE - 1)


def digest(path):
    hasher = hashlib.sha256()
    with open(path, "rb") as stream:
        while chunk := stream.read(1 << 24):
            hasher.update(chunk)
    return hasher.hexdigest()


class LargeFile(ScratchTest):

    def test_round_trip_past_four_gib(self):
        free = shutil.disk_usage(self.folder).free
        if free < 2 * SIZE + (1 << 30):
            self.skipTest(f"needs about {2 * SIZE >> 30} GiB free, has {free >> 30} GiB")
        self.make_key(length=100_000)
        with open(self.path("big"), "wb") as stream:
            stream.truncate(SIZE)
            for mark in MARKS:
                stream.seek(mark)
                stream.write(bytes([mark % 251 + 1]))

        start = time.monotonic()
        run = self.run_program("en", "-e", "-f", "big", "-c", "big.crypted", "-k", "key", timeout=7200)
        encrypted = time.monotonic() - start
        self.assert_outcome(run, "-e", {"file_encrypted"})
        self.assertEqual(os.path.getsize(self.path("big.crypted")), SIZE + 25 + len("big"))

        start = time.monotonic()
        run = self.run_program("en", "-d", "-c", "big.crypted", "-k", "key", "-f", "big.back", timeout=7200)
        decrypted = time.monotonic() - start
        self.assert_outcome(run, "-d", {"crc_ok"})
        os.remove(self.path("big.crypted"))

        self.assertEqual(os.path.getsize(self.path("big.back")), SIZE)
        with open(self.path("big.back"), "rb") as stream:
            for mark in MARKS:
                stream.seek(mark)
                self.assertEqual(stream.read(1), bytes([mark % 251 + 1]), mark)
        self.assertEqual(digest(self.path("big.back")), digest(self.path("big")))
        print(f"4.5 GiB: -e {encrypted:.0f} s, -d {decrypted:.0f} s")


if __name__ == "__main__":
    unittest.main()
