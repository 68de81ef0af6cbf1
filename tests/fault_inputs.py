"""Inputs that are not what a run expects: crypted files cut inside their
header or body, bit-flipped crypted files, key files shorter than the header
needs, a directory or a FIFO in the place of each file, one file named twice,
a missing folder. Each run ends with status 12 and one of the outcomes its
mode defines; the crypted file of -d is never changed; no file appears but
the outcome's own."""

import os
import pty
import random
import threading
import time
import unittest

from orvan_testlib import ON_WINDOWS, ScratchTest, text, windows_lacks

PLAIN_SIZE = 1000
PLAIN_NAME = "plain.txt"
HEADER = 25 + len(PLAIN_NAME)


class Inputs(ScratchTest):

    def setUp(self):
        super().setUp()
        self.random = random.Random(5)
        self.make_key()
        self.plain = self.random.randbytes(PLAIN_SIZE)
        self.write(PLAIN_NAME, self.plain)
        self.encrypt(PLAIN_NAME, "crypted")
        self.crypted = self.read("crypted")
        self.key = self.read("key")
        os.mkdir(self.path("folder"))
        self.inputs = self.entries()

    def decrypt(self, crypted, key="key", plain="out"):
        arguments = ["-d", "-c", crypted, "-k", key] + (["-f", plain] if plain else [])
        return self.run_program("en", *arguments)

    def assert_unchanged(self):
        self.assertEqual(self.read("crypted"), self.crypted)
        self.assertEqual(self.read("key"), self.key)
        self.assertEqual(self.read(PLAIN_NAME), self.plain)

    def test_crypted_file_cut_short(self):
        # Cut inside its header, a crypted file holds no header a writer
        # could make and nothing is made from it; cut in the body, the plain
        # file is simply shorter and cannot verify.
        for length in (0, 1, 7, 8, 15, 16, 17, 20, HEADER - 8, HEADER - 1, HEADER, HEADER + 1,
                       HEADER + PLAIN_SIZE // 2, HEADER + PLAIN_SIZE - 1):
            with self.subTest(length=length):
                self.write("cut", self.crypted[:length])
                run = self.decrypt("cut")
                self.assertEqual(self.read("cut"), self.crypted[:length])
                if length < HEADER:
                    self.assert_outcome(run, "-d", {"wrong_key_or_damaged"})
                    self.assertEqual(self.entries(), self.inputs | {"cut"})
                    continue
                self.assert_outcome(run, "-d", {"crc_wrong"})
                self.assertTrue(run.says("file_decrypted"), run.lines)
                self.assertEqual(self.read("out"), self.plain[:length - HEADER])
                self.assertEqual(self.entries(), self.inputs | {"cut", "out"})
                os.remove(self.path("out"))
        self.assert_unchanged()

    def test_crypted_file_cut_inside_the_header_without_plain_path(self):
        # No name is read from a header that is not whole.
        for length in (0, 20, HEADER - 1):
            with self.subTest(length=length):
                self.write("cut", self.crypted[:length])
                run = self.decrypt("cut", plain=None)
                self.assert_outcome(run, "-d", {"wrong_key_or_damaged"})
                self.assertEqual(self.read("cut"), self.crypted[:length])
                self.assertEqual(self.entries(), self.inputs | {"cut"})

    def test_flipped_bits(self):
        # One bit flipped at every header position and at some body positions.
        # A flip may leave a header value as it was (a leading blank turned to
        # 0, a hexadecimal letter's case), so "CRC ok!" is an outcome too,
        # but then the plain file must be exactly the original.
        positions = list(range(HEADER)) + self.random.sample(range(HEADER, HEADER + PLAIN_SIZE), 16)
        for position in positions:
            bit = self.random.randrange(8)
            with self.subTest(position=position, bit=bit):
                flipped = bytearray(self.crypted)
                flipped[position] ^= 1 << bit
                self.write("flipped", bytes(flipped))
                run = self.decrypt("flipped")
                in_body = position >= HEADER
                outcome = self.assert_outcome(
                    run, "-d", {"crc_wrong"} if in_body else
                    {"crc_ok", "crc_wrong", "key_file_short_decrypt", "wrong_key_or_damaged"})
                self.assertEqual(self.read("flipped"), bytes(flipped))
                if outcome in ("key_file_short_decrypt", "wrong_key_or_damaged"):
                    self.assertFalse(os.path.exists(self.path("out")))
                    continue
                content = self.read("out")
                if outcome == "crc_ok":
                    self.assertEqual(content, self.plain)
                if in_body:
                    expected = bytearray(self.plain)
                    expected[position - HEADER] ^= 1 << bit
                    self.assertEqual(content, bytes(expected))
                os.remove(self.path("out"))

    def test_key_file_shorter_than_the_header_needs(self):
        # The right key file cut to 1376 bytes still decrypts the header and
        # names the length it needs; cut one byte below that it still names
        # it; at that length it decrypts.
        self.make_key("long key", length=100_000)
        self.encrypt(PLAIN_NAME, "long crypted", key="long key")
        whole = self.read("long key")
        self.write("cut key", whole[:1376])
        run = self.decrypt("long crypted", key="cut key")
        outcome = self.assert_outcome(run, "-d", {"key_file_short_decrypt", "crc_ok"})
        required = 1376
        if outcome == "key_file_short_decrypt":
            required = int(run.lines[-1].split()[-2])
            self.assertGreater(required, 1376)
            self.write("cut key", whole[:required - 1])
            run = self.decrypt("long crypted", key="cut key")
            self.assert_outcome(run, "-d", {"key_file_short_decrypt"})
            self.assertTrue(run.says("key_file_short_decrypt", required), run.lines)
            self.assertFalse(os.path.exists(self.path("out")))
        self.write("cut key", whole[:required])
        run = self.decrypt("long crypted", key="cut key")
        self.assert_outcome(run, "-d", {"crc_ok"})
        self.assertEqual(self.read("out"), self.plain)

    def test_key_file_shorter_than_the_header_key_material(self):
        # Below 1376 bytes the header key material runs past the key file's
        # end, so the header decrypts to other bytes; the run still ends in
        # an outcome of -d and never claims success.
        for length in (0, 1, 255, 256, 1375):
            with self.subTest(length=length):
                self.write("short key", self.key[:length])
                run = self.decrypt("crypted", key="short key")
                self.assert_outcome(run, "-d", {"key_file_short_decrypt", "crc_wrong", "wrong_key_or_damaged"})
                self.assertFalse(run.says("crc_ok"))
                if os.path.exists(self.path("out")):
                    os.remove(self.path("out"))
                self.assert_unchanged()

    def test_key_file_too_short_for_encryption(self):
        for length, existing in ((0, False), (1375, False), (1375, True)):
            with self.subTest(length=length, existing=existing):
                self.write("short key", self.key[:length])
                if existing:
                    self.write("out", b"kept")
                run = self.run_program("en", "-e", "-f", PLAIN_NAME, "-c", "out", "-k", "short key")
                self.assert_outcome(run, "-e", {"key_file_short_encrypt"})
                if existing:
                    self.assertEqual(self.read("out"), b"kept")
                    os.remove(self.path("out"))
                self.assertEqual(self.entries(), self.inputs | {"short key"})

    def test_directory_in_place_of_a_file(self):
        cases = [
            (["-e", "-f", "folder", "-c", "out", "-k", "key"], "plain_file_not_opened"),
            (["-e", "-f", PLAIN_NAME, "-c", "folder", "-k", "key"], "crypted_file_not_opened"),
            (["-e", "-f", PLAIN_NAME, "-c", "out", "-k", "folder"], "key_file_not_opened"),
            (["-d", "-c", "folder", "-k", "key", "-f", "out"], "crypted_file_not_opened"),
            (["-d", "-c", "crypted", "-k", "folder", "-f", "out"], "key_file_not_opened"),
            (["-d", "-c", "crypted", "-k", "key", "-f", "folder"], "plain_file_not_opened"),
            (["-m", "-a", "secret", "-k", "folder", "-l", "2000"], "key_file_not_opened"),
        ]
        for arguments, error in cases:
            with self.subTest(arguments=arguments):
                run = self.run_program("en", *arguments)
                self.assert_outcome(run, arguments[0], {error})
                self.assertEqual(self.entries(), self.inputs)
                self.assertEqual(os.listdir(self.path("folder")), [])
                self.assert_unchanged()
        run = self.run_program("en", "-m", "-a", "secret", "-k", "made", parameters=self.path("folder"))
        self.assertEqual(run.status, 14, run.lines)
        self.assertEqual(run.lines, [text(run.edition, "parameter_file_not_opened")])
        self.assertEqual(self.entries(), self.inputs)

    def test_same_file_named_twice(self):
        os.link(self.path(PLAIN_NAME), self.path("plain link"))
        os.symlink("key", self.path("key link"))
        os.link(self.path("crypted"), self.path("crypted link"))
        # A plain file in another folder whose stored name, its last part,
        # is the key file's name.
        os.mkdir(self.path("sub"))
        self.write("sub/key", b"any plain bytes")
        self.encrypt("sub/key", "names key")
        # A crypted file whose stored name is its own name.
        self.write("own name", b"more plain bytes")
        self.encrypt("own name", "own name.tmp")
        os.replace(self.path("own name.tmp"), self.path("own name"))
        inputs = self.entries()
        contents = {name: self.read(name) for name in inputs if os.path.isfile(self.path(name))}
        cases = [
            ["-e", "-f", PLAIN_NAME, "-c", PLAIN_NAME, "-k", "key"],
            ["-e", "-f", PLAIN_NAME, "-c", "key", "-k", "key"],
            ["-e", "-f", PLAIN_NAME, "-c", "plain link", "-k", "key"],
            ["-e", "-f", PLAIN_NAME, "-c", "key link", "-k", "key"],
            ["-d", "-c", "crypted", "-k", "key", "-f", "crypted"],
            ["-d", "-c", "crypted", "-k", "key", "-f", "key"],
            ["-d", "-c", "crypted", "-k", "key", "-f", "crypted link"],
            ["-d", "-c", "crypted", "-k", "key", "-f", "key link"],
            ["-d", "-c", "names key", "-k", "key"],
            ["-d", "-c", "own name", "-k", "key"],
        ]
        for arguments in cases:
            with self.subTest(arguments=arguments):
                run = self.run_program("en", *arguments)
                self.assert_outcome(run, arguments[0], {"same_file"})
                self.assertEqual(self.entries(), inputs)
                for name, content in contents.items():
                    self.assertEqual(self.read(name), content, name)

    def test_parameter_file_is_never_an_output(self):
        # It holds the authentication, so no mode may write over it: named
        # as the output, through a link, or as the name stored in a crypted
        # file. A parameter file that is a device loses nothing, so the null
        # device may be the parameter file and the plain file at once.
        parameters = b"-a fault tests\n-l 2000\n"
        self.write("office.par", parameters)
        os.symlink("office.par", self.path("par link"))
        os.mkdir(self.path("sub"))
        self.write("sub/office.par", b"plain bytes")
        self.encrypt("sub/office.par", "names par")
        inputs = self.entries()
        contents = {name: self.read(name) for name in inputs if os.path.isfile(self.path(name))}
        cases = [
            ["-m", "-k", "office.par"],
            ["-m", "-k", "par link"],
            ["-m", "-k", self.path("office.par")],
            ["-e", "-f", PLAIN_NAME, "-c", "office.par", "-k", "key"],
            ["-e", "-f", PLAIN_NAME, "-c", "par link", "-k", "key"],
            ["-d", "-c", "crypted", "-k", "key", "-f", "office.par"],
            ["-d", "-c", "names par", "-k", "key"],
        ]
        for edition in ("en", "de"):
            for arguments in cases:
                with self.subTest(edition=edition, arguments=arguments):
                    run = self.run_program(edition, *arguments, parameters="office.par")
                    self.assert_outcome(run, arguments[0], {"same_file"})
                    self.assertEqual(self.entries(), inputs)
                    for name, content in contents.items():
                        self.assertEqual(self.read(name), content, name)
            null_device = "NUL" if ON_WINDOWS else "/dev/null"
            run = self.run_program(edition, "-d", "-c", "crypted", "-k", "key", "-f", null_device,
                                   parameters=null_device)
            self.assert_outcome(run, "-d", {"crc_ok"})
        # With another parameter file, the same name is an output like any other.
        run = self.run_program("en", "-m", "-a", "other", "-k", "office.par")
        self.assert_outcome(run, "-m", {"key_file_created"})
        self.assertEqual(os.path.getsize(self.path("office.par")), 2000)

    def test_missing_folder(self):
        cases = [
            (["-m", "-a", "secret", "-k", "missing/key", "-l", "2000"], "key_file_not_opened"),
            (["-e", "-f", "missing/plain", "-c", "out", "-k", "key"], "plain_file_not_opened"),
            (["-e", "-f", PLAIN_NAME, "-c", "missing/out", "-k", "key"], "crypted_file_not_opened"),
            (["-e", "-f", PLAIN_NAME, "-c", "out", "-k", "missing/key"], "key_file_not_opened"),
            (["-d", "-c", "missing/crypted", "-k", "key", "-f", "out"], "crypted_file_not_opened"),
            (["-d", "-c", "crypted", "-k", "missing/key", "-f", "out"], "key_file_not_opened"),
            (["-d", "-c", "crypted", "-k", "key", "-f", "missing/out"], "plain_file_not_opened"),
        ]
        for arguments, error in cases:
            with self.subTest(arguments=arguments):
                run = self.run_program("en", *arguments)
                self.assert_outcome(run, arguments[0], {error})
                self.assertEqual(self.entries(), self.inputs)
                self.assert_unchanged()
        run = self.run_program("en", "-m", "-a", "secret", "-k", "made", parameters="missing/params")
        self.assertEqual(run.status, 14, run.lines)
        self.assertEqual(run.lines, [text(run.edition, "parameter_file_not_opened")])
        self.assertEqual(self.entries(), self.inputs)

    def test_output_name_too_long_for_a_folder_entry(self):
        # A folder entry holds 255 bytes on Linux and 255 UTF-16 units on
        # Windows: a longer name is refused before the work starts, and
        # nothing is made. The longest, also of letters of several bytes, is
        # written.
        cases = [
            (["-m", "-a", "secret", "-l", "2000", "-k"], "key_file_not_opened", "key_file_created"),
            (["-e", "-f", PLAIN_NAME, "-k", "key", "-c"], "crypted_file_not_opened", "file_encrypted"),
            (["-d", "-c", "crypted", "-k", "key", "-f"], "plain_file_not_opened", "crc_ok"),
        ]
        for arguments, refusal, success in cases:
            with self.subTest(mode=arguments[0]):
                run = self.run_program("en", *arguments, "n" * 256)
                self.assert_outcome(run, arguments[0], {refusal})
                self.assertFalse(run.says("please_wait"), run.lines)
                self.assertEqual(self.entries(), self.inputs)
                for name in ("n" * 255, "\u20ac" * 85):
                    run = self.run_program("en", *arguments, name)
                    self.assert_outcome(run, arguments[0], {success})
                    self.assertEqual(self.entries(), self.inputs | {name})
                    os.remove(self.path(name))


class FifoPeer:
    """The other end of a FIFO, in a thread: writes `data` to it (when the
    program reads the FIFO) or collects what arrives (when it writes),
    opening its end after `delay` seconds. stop() releases a peer whose open
    is still waiting."""

    def __init__(self, path, data=None, delay=0):
        self.path, self.data, self.delay = path, data, delay
        self.received = bytearray()
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        time.sleep(self.delay)
        try:
            if self.data is not None:
                with open(self.path, "wb") as stream:
                    stream.write(self.data)
                return
            with open(self.path, "rb") as stream:
                while chunk := stream.read(65536):
                    self.received += chunk
        except BrokenPipeError:
            pass  # the program closed its end first

    def stop(self):
        # Opening the other end without blocking lets a waiting open return.
        deadline = time.monotonic() + 5
        while self.thread.is_alive() and time.monotonic() < deadline:
            for flags in (os.O_RDONLY | os.O_NONBLOCK, os.O_WRONLY | os.O_NONBLOCK):
                try:
                    os.close(os.open(self.path, flags))
                except OSError:
                    pass
            self.thread.join(0.05)


@windows_lacks("FIFOs")
class Fifos(ScratchTest):
    """A FIFO in the place of each file, with a peer at its other end. An
    output that is a FIFO is written in place and receives the whole content;
    a key file that is one is refused at once, as it cannot be read by
    position (so is a terminal); a
    crypted file of -d that is one is decrypted, as it is read once from
    start to end; a plain file of -e that is one is encrypted, unless the
    crypted file is written in place; a parameter file that is one is read
    like any other."""

    def setUp(self):
        super().setUp()
        self.make_key()
        self.plain = os.urandom(10_000)
        self.write("plain", self.plain)
        self.encrypt("plain", "crypted")
        self.crypted = self.read("crypted")
        self.write("empty", b"")
        self.encrypt("empty", "crypted empty")
        os.mkfifo(self.path("fifo"))

    def run_with_peer(self, peer, *arguments, parameters=None):
        try:
            return self.run_program("en", *arguments, parameters=parameters, timeout=20)
        finally:
            peer.stop()

    def test_fifo_as_output(self):
        reference = self.read("key")
        peer = FifoPeer(self.path("fifo"))
        run = self.run_with_peer(peer, "-m", "-a", "fault tests", "-l", "4000", "-k", "fifo")
        self.assert_outcome(run, "-m", {"key_file_created"})
        self.assertEqual(bytes(peer.received), reference)

        peer = FifoPeer(self.path("fifo"))
        run = self.run_with_peer(peer, "-e", "-f", "plain", "-c", "fifo", "-k", "key")
        self.assert_outcome(run, "-e", {"file_encrypted"})
        self.write("received", bytes(peer.received))
        run = self.run_program("en", "-d", "-c", "received", "-k", "key", "-f", "back")
        self.assert_outcome(run, "-d", {"crc_ok"})

        # A FIFO cannot be read back by its name: its CRC-32 is taken from
        # the bytes as they went into it.
        peer = FifoPeer(self.path("fifo"))
        run = self.run_with_peer(peer, "-d", "-c", "crypted", "-k", "key", "-f", "fifo")
        self.assert_outcome(run, "-d", {"crc_ok"})
        self.assertEqual(bytes(peer.received), self.plain)
        self.assertEqual(self.read("crypted"), self.crypted)

    def test_fifo_as_input(self):
        cases = [
            # (what the peer writes, arguments, the outcomes allowed)
            (self.read("key"), ["-e", "-f", "plain", "-c", "out", "-k", "fifo"], {"key_file_not_opened"}),
            (self.read("key"), ["-d", "-c", "crypted", "-k", "fifo", "-f", "out"], {"key_file_not_opened"}),
        ]
        for data, arguments, allowed in cases:
            with self.subTest(arguments=arguments, length=len(data)):
                peer = FifoPeer(self.path("fifo"), data=data)
                run = self.run_with_peer(peer, *arguments)
                self.assert_outcome(run, arguments[0], allowed)
                self.assertFalse(os.path.exists(self.path("out")))

    def test_fifo_as_crypted_file_of_decryption(self):
        # Longer and shorter than the header window; one whose writer comes
        # only after the program has opened its end and waits.
        cases = [("crypted", 0), ("crypted empty", 0), ("crypted", 0.5)]
        for crypted, writer_delay in cases:
            with self.subTest(crypted=crypted, writer_delay=writer_delay):
                peer = FifoPeer(self.path("fifo"), data=self.read(crypted), delay=writer_delay)
                run = self.run_with_peer(peer, "-d", "-c", "fifo", "-k", "key", "-f", "out")
                expected = self.plain if crypted == "crypted" else b""
                self.assert_outcome(run, "-d", {"crc_ok"})
                self.assertEqual(self.read("out"), expected)
                os.remove(self.path("out"))

        # Bytes that are no crypted file of this key file: refused, nothing made.
        peer = FifoPeer(self.path("fifo"), data=os.urandom(5000))
        run = self.run_with_peer(peer, "-d", "-c", "fifo", "-k", "key", "-f", "out")
        self.assert_outcome(run, "-d", {"wrong_key_or_damaged"})
        self.assertFalse(os.path.exists(self.path("out")))

    def test_key_file_that_cannot_be_read_by_position_is_refused_at_once(self):
        # A FIFO nobody writes would keep the run waiting for ever after the
        # echo; a terminal would wait for typing.
        controller, terminal = pty.openpty()
        self.addCleanup(os.close, controller)
        self.addCleanup(os.close, terminal)
        for key in ("fifo", os.ttyname(terminal)):
            for edition in ("en", "de"):
                for arguments in (["-e", "-f", "plain", "-c", "out"], ["-d", "-c", "crypted", "-f", "out"]):
                    with self.subTest(key=key, edition=edition, mode=arguments[0]):
                        run = self.run_program(edition, *arguments, "-k", key, timeout=20)
                        self.assert_outcome(run, arguments[0], {"key_file_not_opened"})
                        self.assertFalse(os.path.exists(self.path("out")))

    def test_fifo_as_plain_file_of_encryption(self):
        # The plain file is read once when the crypted file is a regular
        # file: a FIFO encrypts, and the crypted file decrypts to its bytes.
        peer = FifoPeer(self.path("fifo"), data=self.plain)
        run = self.run_with_peer(peer, "-e", "-f", "fifo", "-c", "out", "-k", "key")
        self.assert_outcome(run, "-e", {"file_encrypted"})
        run = self.run_program("en", "-d", "-c", "out", "-k", "key", "-f", "back")
        self.assert_outcome(run, "-d", {"crc_ok"})
        self.assertEqual(self.read("back"), self.plain)

        # A crypted file written in place needs the CRC-32 before the body,
        # which a FIFO cannot give: refused, and nothing reaches the output.
        os.mkfifo(self.path("output fifo"))
        output = FifoPeer(self.path("output fifo"))
        peer = FifoPeer(self.path("fifo"), data=self.plain)
        try:
            run = self.run_with_peer(peer, "-e", "-f", "fifo", "-c", "output fifo", "-k", "key")
        finally:
            output.stop()
        self.assert_outcome(run, "-e", {"plain_file_not_opened"})
        self.assertEqual(bytes(output.received), b"")
        peer = FifoPeer(self.path("fifo"), data=self.plain)
        run = self.run_with_peer(peer, "-e", "-f", "fifo", "-c", "/dev/null", "-k", "key")
        self.assert_outcome(run, "-e", {"plain_file_not_opened"})
        # A regular plain file is read twice then, and encrypts.
        run = self.run_program("en", "-e", "-f", "plain", "-c", "/dev/null", "-k", "key")
        self.assert_outcome(run, "-e", {"file_encrypted"})

    def test_fifo_as_parameter_file(self):
        peer = FifoPeer(self.path("fifo"), data=b"-m\n-a secret\n-k made\n")
        run = self.run_with_peer(peer, parameters="fifo")
        self.assert_outcome(run, "-m", {"key_file_created"})
        self.assertEqual(os.path.getsize(self.path("made")), 2000)


if __name__ == "__main__":
    unittest.main()
