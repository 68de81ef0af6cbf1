#!/usr/bin/env python3
"""docs/cipher.md and docs/format.md, read as a newcomer would: a reader
written from their rules alone, with the constants taken from the tables of
cipher.md itself, must reproduce every vector of docs/vectors.json. So the
documents cannot drift from the engine, whose own test checks the same
vectors."""

import hashlib
import json
import pathlib
import re
import unittest
import zlib

DOCS = pathlib.Path(__file__).resolve().parent.parent / "docs"

# Key files past this length take a pure-Python reader too long to make.
LONGEST_KEY_FILE = 200_000


def cipher_constants():
    """The constant tables of cipher.md: P, the wheel lengths and first
    bytes, the counter start values and the three state bytes."""
    text = (DOCS / "cipher.md").read_text(encoding="utf-8")
    rows = re.search(r"hexadecimal:\n\n((?:    (?:[0-9a-f]{2} ){15}[0-9a-f]{2}\n){16})", text).group(1)
    permutation = [int(value, 16) for value in rows.split()]

    def row(label):
        cells = re.search(r"^\| " + re.escape(label) + r" \|(.*)\|$", text, re.MULTILINE).group(1)
        return [int(cell) for cell in cells.split("|")]

    starts = [[int(cell) for cell in match.group(2).split("|")]
              for match in re.finditer(r"^\| ([0-7]) \|((?: \d+ \|){3} \d+) \|$", text, re.MULTILINE)]
    state = dict(re.findall(r"`(repeat_mask|control|out_count)` = 0x([0-9a-f]{2})", text))
    return {
        "P": permutation,
        "L": row("length L(k)"),
        "first": row("first byte in the wheel block"),
        "starts": starts,
        "state": (int(state["repeat_mask"], 16), int(state["control"], 16), int(state["out_count"], 16)),
    }


K = cipher_constants()


class Cipher:
    """The state and the rules G0 to G6 and K1 to K8 of cipher.md."""

    def step_wheel(self, k):  # G0
        for j in range(4):
            self.c[k][j] -= 1
            if self.c[k][j] < 0:
                self.c[k][j] = K["L"][k] - 1

    def at(self, k, j):
        return self.c[k][j] % K["L"][k]

    def next(self):
        P, T, W = K["P"], self.T, self.W
        s = [W[k][self.at(k, 0)] for k in range(8)]  # G1
        for k in range(8):  # G2
            q = s[(k + 7) % 8]
            self.step_wheel(k)
            e = T[k][q] ^ s[k]
            for j in (1, 2, 3):
                W[k][self.at(k, j)] ^= e
            if self.repeat_mask >> k & 1:
                e = W[k][self.at(k, 0)] ^ T[k][q]
                self.step_wheel(k)
                for j in (1, 2, 3):
                    W[k][self.at(k, j)] ^= e
        v = self.control  # G3
        stride, start, swap = 2 * (v & 3) + 1, (v >> 2) & 7, v >> 5
        order = [(start + i * stride) & 7 for i in range(8)]
        order[0], order[swap] = order[swap], order[0]
        S = [s[order[i]] for i in range(8)]
        self.control, self.repeat_mask = T[8][S[7]], T[8][S[1]]  # G4
        t, a, b = T[9][S[2]], T[9][S[3]], T[9][S[4]]  # G5
        if a == b:
            b = (b + P[255 - t] + self.out_count) & 255
        chosen = T[((t + self.out_count) & 255) % 12]
        chosen[a], chosen[b] = chosen[b], chosen[a]
        t, a, b = T[10][S[5]], T[10][S[6]], T[10][S[0]]  # G6
        if t == a:
            a = (a + (P[t] ^ self.out_count)) & 255
        T[11][t], T[11][a] = T[11][a], T[11][t]
        self.out_count = (self.out_count + 1) & 255
        return T[11][b]

    def exchange_run(self, k, i, i_stride, j, j_stride):  # X
        table = self.T[k]
        for _ in range(256):
            x, y = i, K["P"][j]
            table[x], table[y] = table[y], table[x]
            i, j = (i + i_stride) & 255, (j + j_stride) & 255

    def fill(self, k, seed):  # F
        table = [0] * 256
        pos, stride = seed, ((seed + 1) & 255) | 1
        for n in range(256):
            table[pos] = 255 - K["P"][n]
            pos = (pos + stride) & 255
        self.T[k] = table
        self.exchange_run(k, (seed + 2) & 255, ((seed + 3) & 255) | 1, (seed + 4) & 255, ((seed + 5) & 255) | 1)

    def load(self, block):  # K3, K7
        self.W = [list(block[K["first"][k]:K["first"][k] + K["L"][k]]) for k in range(8)]

    def warm_up(self):  # W, with R
        for _ in range(4):
            for _ in range(256):
                self.next()
            for k in range(12):
                i, i_stride, j, j_stride = self.next(), self.next(), self.next(), self.next()
                self.exchange_run(k, i, i_stride | 1, j, j_stride | 1)

    def init(self, mix, wheel):
        for n in range(96, 256):  # K1
            wheel[n] ^= mix[n]
        self.T = [None] * 12
        for k in range(12):  # K2
            self.fill(k, wheel[100 * k])
        self.load(wheel)
        self.c = [list(row) for row in K["starts"]]  # K4
        self.repeat_mask, self.control, self.out_count = K["state"]
        self.warm_up()
        for i in range(1376):  # K6
            wheel[i] = self.next()
        self.load(wheel)
        self.warm_up()

    def stream(self, count):
        return bytes(self.next() for _ in range(count))


def expand(cipher, authentication, block):
    """E1 to E3 of format.md."""
    size, length, t = len(block), len(authentication), 0

    def step(position, source):
        nonlocal t
        if t < size:
            block[position] = cipher.next() ^ source()
        t += 1

    for i in range(length):
        step(i, lambda i=i: authentication[i])
    while True:
        for m in (1, 2, 4, 8):
            for i in range(length * m):
                step(length * m + i, lambda i=i: block[i])
        if t >= size:
            return


def key_file(authentication, length):
    """M3 to M9 of format.md (M2 applied)."""
    cipher, mix, wheel = Cipher(), [0] * 256, [0] * 1376
    cipher.init(mix, wheel)
    expand(cipher, authentication, mix)
    cipher.init(mix, wheel)
    expand(cipher, authentication, wheel)
    cipher.init(mix, wheel)
    return cipher.stream(max(length, 2000))


def keystream(key, mix_at, wheel_at, count):
    """The keystream of the key material at two positions of a key file."""
    byte = lambda at: key[at] if at < len(key) else 0xFF
    cipher = Cipher()
    cipher.init([byte(mix_at + i) for i in range(256)], [byte(wheel_at + i) for i in range(1376)])
    return cipher.stream(count)


def xor(data, stream):
    return bytes(a ^ b for a, b in zip(data, stream))


def stored_name(path):
    return path[max(path.rfind(":"), path.rfind("\\"), path.rfind("/")) + 1:]


def read_crypted(crypted, key):
    """D1 to D6 of format.md: the offsets, the stored name, the plain bytes
    and whether the CRC-32 matches; AssertionError where a reader refuses."""
    window = xor(crypted[:281], keystream(key, 0, 0, min(281, len(crypted))))
    assert len(window) > 16 and len(window) >= 25 + window[16], "header cut"
    n = window[16]
    for field in (window[0:8], window[8:16]):
        assert field.lstrip(b" ").isdigit(), "offset field"
    crc_field = window[17 + n:25 + n]
    assert re.fullmatch(rb"[0-9A-Fa-f]{8}", crc_field), "CRC field"
    mix, wheel = int(window[0:8]), int(window[8:16])
    assert len(key) >= max(mix + 256, wheel + 1376), "key file too short"
    body = crypted[25 + n:]
    plain = xor(body, keystream(key, mix, wheel, len(body)))
    return mix, wheel, window[17:17 + n], plain, zlib.crc32(plain) == int(crc_field, 16)


VECTORS = json.loads((DOCS / "vectors.json").read_text(encoding="utf-8"))


class ReaderFromTheDocs(unittest.TestCase):
    def test_the_constants_are_complete(self):
        self.assertEqual(sorted(K["P"]), list(range(256)))
        self.assertEqual(len(K["starts"]), 8)
        self.assertEqual(sum(K["L"]), 1376)

    def test_keystreams(self):
        for index, vector in enumerate(VECTORS["keystream"]):
            with self.subTest(vector=index):
                cipher = Cipher()
                cipher.init(list(bytes.fromhex(vector["mix_block"])), list(bytes.fromhex(vector["wheel_block"])))
                expected = bytes.fromhex(vector["first_bytes"])
                self.assertEqual(cipher.stream(len(expected)).hex(), expected.hex())

    def test_key_files(self):
        for index, vector in enumerate(VECTORS["key_files"]):
            with self.subTest(vector=index):
                made = key_file(bytes.fromhex(vector["authentication"]), vector["length"])
                self.assertEqual(len(made), vector["length"])
                self.assertEqual(hashlib.sha256(made).hexdigest(), vector["sha256"])
                self.assertTrue(made.startswith(bytes.fromhex(vector["first_bytes"])))

    def test_crypted_files_written_and_read(self):
        checked = 0
        for index, vector in enumerate(VECTORS["crypted_files"]):
            if vector["key_length"] > LONGEST_KEY_FILE:
                continue
            with self.subTest(vector=index):
                key = key_file(bytes.fromhex(vector["authentication"]), vector["key_length"])[:vector["key_length"]]
                plain = bytes.fromhex(vector["plain"])
                mix, wheel = vector["mix_offset"], vector["wheel_offset"]
                name = stored_name(vector["plain_path"]).encode("utf-8")
                header = b"%8d%8d" % (mix, wheel) + bytes([len(name)]) + name + b"%08X" % zlib.crc32(plain)
                written = xor(header, keystream(key, 0, 0, len(header))) + xor(plain, keystream(key, mix, wheel, len(plain)))
                self.assertEqual(written.hex(), vector["crypted"])
                self.assertEqual(read_crypted(bytes.fromhex(vector["crypted"]), key), (mix, wheel, name, plain, True))
                checked += 1
        self.assertGreaterEqual(checked, 8, "too few crypted files short enough for this reader")

    def test_a_wrong_key_file_is_refused(self):
        vector = VECTORS["crypted_files"][1]
        wrong = key_file(b"not the authentication", vector["key_length"])
        with self.assertRaises(AssertionError):
            read_crypted(bytes.fromhex(vector["crypted"]), wrong)


if __name__ == "__main__":
    unittest.main()
