"""The page orvan.html in headless Chromium, opened from the disk and from a
local server on 127.0.0.1: what it makes, encrypts and decrypts is checked
against the native orvan-en (ORVAN_EN) byte for byte, its messages against
what the program prints, and no request may leave the page.

Environment (set by CTest): ORVAN_PAGE, ORVAN_EN, ORVAN_DE, ORVAN_SHOTS (the
folder for a screenshot of each mode). Run with the system's Python, which
has Debian's python3-selenium. Prints "N passed, N failed".
"""

import hashlib
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
import orvan_testlib  # noqa: E402
from orvan_testlib import text  # noqa: E402
from page_browser import Browser, Server  # noqa: E402

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

PAGE = pathlib.Path(os.environ["ORVAN_PAGE"]).resolve()
SHOTS = pathlib.Path(os.environ["ORVAN_SHOTS"])
AUTHENTICATION = "a quite long authentication, with blanks"
LARGE = 256 << 20
HUGE = 1 << 30
PIECE = 4 << 20

# The outcomes as the result box names them (page.js).
KEY_FILE_MADE, ENCRYPTED, DECRYPTED, CRC_WRONG, WRONG_KEY = (
    "key_file_made", "encrypted", "decrypted", "crc_wrong", "wrong_key")


def run_native(folder, *arguments):
    """Runs orvan-en in `folder` with an empty parameter file; its lines."""
    (folder / "empty.par").write_bytes(b"")
    status, out, err = orvan_testlib.run_in(folder, "en", [*arguments, "-p", "empty.par"], timeout=600)
    if status != 12 or err:
        raise AssertionError(f"orvan-en {arguments}: status {status}, {out!r} {err!r}")
    return out.decode("latin-1").splitlines()


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for piece in iter(lambda: f.read(1 << 20), b""):
            digest.update(piece)
    return digest.hexdigest()


def write_pattern(path, size):
    """`size` bytes that no short period repeats, written in pieces."""
    seed = hashlib.sha256(b"orvan").digest()
    with open(path, "wb") as f:
        block = bytearray()
        counter = 0
        written = 0
        while written < size:
            block = hashlib.sha512(seed + counter.to_bytes(8, "little")).digest() * 2048
            counter += 1
            piece = block[:size - written]
            f.write(piece)
            written += len(piece)


class BrowserTests:
    def __init__(self, browser, scratch, url, where):
        self.browser = browser
        self.scratch = scratch
        self.url = url
        self.where = where
        work = scratch / f"work-{where}"
        work.mkdir()
        self.work = work
        self.key = work / "office.key"
        run_native(work, "-m", "-k", "office.key", "-l", "9000", "-a", AUTHENTICATION)
        self.letter = work / "letter.txt"
        self.letter.write_bytes(b"Dear Anna,\r\nthe figures are attached.\r\n" * 300 + bytes(range(256)))

    def fresh_page(self):
        """The page as in a browser without the File System Access API: outputs
        are offered for download (a test that wants them streamed into a file
        gives the page a picker)."""
        self.browser.open(self.url)
        assert self.browser.driver.execute_script(
            "delete window.showSaveFilePicker; return typeof window.showSaveFilePicker;") == "undefined"

    def test_make_key_file_matches_the_program(self):
        self.fresh_page()
        self.browser.type("make-authentication", AUTHENTICATION)
        self.browser.type("make-authentication-again", AUTHENTICATION)
        self.browser.type("make-length", "9000")
        self.browser.type("make-key-name", "made.key")
        outcome, lines, offered = self.browser.run("make")
        assert outcome == KEY_FILE_MADE, (outcome, lines)
        assert lines[-1] == text("en", "key_file_created"), lines
        assert offered == ["made.key"], offered
        # The fields hold the authentication no longer.
        assert self.browser.driver.find_element(By.ID, "make-authentication").get_attribute("value") == ""
        self.browser.screenshot(SHOTS, f"make-{self.where}.png")
        made = self.browser.download("make")
        assert made.read_bytes() == self.key.read_bytes(), "the page's key file differs from orvan-en -m"

    def test_make_refuses_two_different_authentications(self):
        self.fresh_page()
        self.browser.type("make-authentication", AUTHENTICATION)
        self.browser.type("make-authentication-again", AUTHENTICATION + "!")
        outcome, _, offered = self.browser.run("make")
        assert outcome == "refused" and offered == [], (outcome, offered)
        assert self.browser.verdict("make") == "The two passphrases differ."

    def test_encrypted_in_the_page_decrypts_with_the_program(self):
        self.fresh_page()
        self.browser.show("encrypt")
        self.browser.choose("encrypt-plain", self.letter)
        self.browser.choose("encrypt-key", self.key)
        outcome, lines, offered = self.browser.run("encrypt")
        assert outcome == ENCRYPTED and lines[-1] == text("en", "file_encrypted"), (outcome, lines)
        assert offered == ["letter.txt.crypt"], offered
        self.browser.screenshot(SHOTS, f"encrypt-{self.where}.png")
        crypted = self.browser.download("encrypt")
        assert crypted.stat().st_size == self.letter.stat().st_size + 25 + len("letter.txt")
        back = self.work / "back"
        back.mkdir()
        shutil.copy(crypted, back / "letter.crypt")
        shutil.copy(self.key, back / "office.key")
        native = run_native(back, "-d", "-c", "letter.crypt", "-k", "office.key")
        assert native[-1] == text("en", "crc_ok"), native
        assert (back / "letter.txt").read_bytes() == self.letter.read_bytes()

    def test_a_dropped_plain_file_is_encrypted_under_its_name(self):
        self.fresh_page()
        self.browser.show("encrypt")
        self.browser.driver.execute_script("""
            const field = document.getElementById('encrypt-plain').closest('.file-field');
            const data = new DataTransfer();
            data.items.add(new File(['dropped, not chosen'], 'dropped.txt'));
            field.dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));
        """)
        self.browser.choose("encrypt-key", self.key)
        outcome, lines, offered = self.browser.run("encrypt")
        assert outcome == ENCRYPTED and offered == ["dropped.txt.crypt"], (outcome, lines, offered)
        back = self.work / "dropped"
        back.mkdir()
        shutil.move(self.browser.download("encrypt"), back / "dropped.crypt")
        shutil.copy(self.key, back / "office.key")
        assert run_native(back, "-d", "-c", "dropped.crypt", "-k", "office.key")[-1] == text("en", "crc_ok")
        assert (back / "dropped.txt").read_bytes() == b"dropped, not chosen"

    def test_a_failed_worker_ends_the_run_without_a_file_and_the_next_run_works(self):
        self.fresh_page()
        self.browser.show("encrypt")
        self.browser.choose("encrypt-plain", self.letter)
        self.browser.choose("encrypt-key", self.key)
        # The run starts, and its worker fails at once (as one out of memory would).
        self.browser.driver.execute_script("""
            document.querySelector('#encrypt button.run').click();
            worker.dispatchEvent(new ErrorEvent('error', {message: 'worker failed', cancelable: true}));
        """)
        box = self.browser.driver.find_element(By.CSS_SELECTOR, "#encrypt .result")
        WebDriverWait(self.browser.driver, 30).until(lambda d: box.get_attribute("data-outcome"))
        assert box.get_attribute("data-outcome") == "broke_off"
        assert box.find_element(By.CSS_SELECTOR, ".lines").get_attribute("textContent") == "worker failed"
        assert not box.find_elements(By.CSS_SELECTOR, ".offer a")
        outcome, lines, offered = self.browser.run("encrypt")
        assert outcome == ENCRYPTED and offered == ["letter.txt.crypt"], (outcome, lines, offered)

    def test_a_cancelled_picker_offers_a_download_and_save_as(self):
        # The browser's own picker needs a person; this one is cancelled when
        # the run starts, and takes the chunks when "Save as ..." is clicked.
        self.fresh_page()
        self.browser.driver.execute_script("""
            window.saved = {names: [], chunks: [], closed: false};
            window.showSaveFilePicker = async (options) => {
                window.saved.names.push(options.suggestedName);
                if (window.saved.names.length === 1) {
                    throw new DOMException('The user aborted a request.', 'AbortError');
                }
                return {createWritable: async () => new WritableStream({
                    write(chunk) { window.saved.chunks.push(new Uint8Array(chunk)); },
                    close() { window.saved.closed = true; },
                })};
            };
        """)
        self.browser.show("decrypt")
        self.browser.choose("decrypt-crypted", self.crypted_by_the_program())
        self.browser.choose("decrypt-key", self.key)
        outcome, _, offered = self.browser.run("decrypt")
        assert outcome == DECRYPTED and offered == ["letter.txt"], (outcome, offered)
        assert self.browser.download("decrypt").read_bytes() == self.letter.read_bytes()
        self.browser.driver.find_element(By.CSS_SELECTOR, "#decrypt .result .offer button").click()
        WebDriverWait(self.browser.driver, 30).until(lambda d: d.execute_script("return window.saved.closed"))
        saved = self.browser.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            (async () => {
                const bytes = await new Blob(window.saved.chunks).arrayBuffer();
                const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
                done([window.saved.names, [...digest].map((b) => b.toString(16).padStart(2, '0')).join('')]);
            })();
        """)
        assert saved == [["native", "letter.txt"], hashlib.sha256(self.letter.read_bytes()).hexdigest()], saved

    def crypted_by_the_program(self, name="native.crypt"):
        folder = self.work / "native"
        folder.mkdir(exist_ok=True)
        shutil.copy(self.letter, folder / "letter.txt")
        shutil.copy(self.key, folder / "office.key")
        run_native(folder, "-e", "-f", "letter.txt", "-c", name, "-k", "office.key")
        return folder / name

    def decrypt_in_page(self, crypted, key, timeout=60):
        self.fresh_page()
        self.browser.show("decrypt")
        self.browser.choose("decrypt-crypted", crypted)
        self.browser.choose("decrypt-key", key)
        return self.browser.run("decrypt", timeout)

    def test_decrypts_what_the_program_encrypted(self):
        outcome, lines, offered = self.decrypt_in_page(self.crypted_by_the_program(), self.key)
        assert outcome == DECRYPTED and lines[-2:] == [text("en", "file_decrypted"), text("en", "crc_ok")], \
            (outcome, lines)
        assert offered == ["letter.txt"], offered
        assert self.browser.verdict("decrypt").startswith("CRC ok")
        self.browser.screenshot(SHOTS, f"decrypt-{self.where}.png")
        plain = self.browser.download("decrypt")
        assert plain.read_bytes() == self.letter.read_bytes()

    def test_each_output_is_written_into_the_file_picked_when_the_run_starts(self):
        crypted = self.crypted_by_the_program()
        for form, fields, expected_outcome, suggested in (
                ("make", {"make-authentication": AUTHENTICATION, "make-authentication-again": AUTHENTICATION,
                          "make-length": "9000", "make-key-name": "made.key"}, KEY_FILE_MADE, "made.key"),
                ("encrypt", {"encrypt-plain": self.letter, "encrypt-key": self.key}, ENCRYPTED, "letter.txt.crypt"),
                ("decrypt", {"decrypt-crypted": crypted, "decrypt-key": self.key}, DECRYPTED, "native")):
            self.fresh_page()
            # What the file held before is replaced, not kept in part.
            self.browser.pick_in_private_storage("chosen", b"old content, longer than nothing" * 2000)
            self.browser.show(form)
            for field, value in fields.items():
                if isinstance(value, pathlib.Path):
                    self.browser.choose(field, value)
                else:
                    self.browser.type(field, value)
            outcome, lines, offered = self.browser.run(form)
            assert outcome == expected_outcome and offered == [], (form, outcome, lines, offered)
            assert self.browser.driver.execute_script("return window.picked") == [suggested], form
            assert self.browser.written(form) == "chosen", form
            written = self.browser.private_files()
            assert list(written) == ["chosen"], (form, list(written))
            if form == "make":
                assert written["chosen"] == self.key.read_bytes(), "the key file differs from orvan-en -m"
            elif form == "decrypt":
                assert written["chosen"] == self.letter.read_bytes()
            else:
                back = self.work / "streamed"
                shutil.rmtree(back, ignore_errors=True)
                back.mkdir()
                (back / "letter.crypt").write_bytes(written["chosen"])
                shutil.copy(self.key, back / "office.key")
                assert run_native(back, "-d", "-c", "letter.crypt", "-k", "office.key")[-1] == "CRC ok!"
                assert (back / "letter.txt").read_bytes() == self.letter.read_bytes()

    def test_a_failed_run_leaves_the_picked_file_as_it_was(self):
        other = self.work / "other.key"
        if not other.exists():
            run_native(self.work, "-m", "-k", "other.key", "-l", "9000", "-a", "another authentication")
        damaged = self.crypted_by_the_program("damaged-stream.crypt")
        content = bytearray(damaged.read_bytes())
        content[len(content) // 2] ^= 0x20
        damaged.write_bytes(bytes(content))
        for crypted, key, expected_outcome, last_line in (
                (self.crypted_by_the_program(), other, WRONG_KEY,
                 "Error: Wrong key file, or the encrypted file is damaged!"),
                (damaged, self.key, CRC_WRONG, "CRC wrong!")):
            self.fresh_page()
            before = b"the file as it was\n" * 100
            self.browser.pick_in_private_storage("letter.txt", before)
            self.browser.show("decrypt")
            self.browser.choose("decrypt-crypted", crypted)
            self.browser.choose("decrypt-key", key)
            outcome, lines, offered = self.browser.run("decrypt")
            assert outcome == expected_outcome and lines[-1] == last_line, (outcome, lines)
            assert offered == [] and self.browser.written("decrypt") is None, offered
            assert self.browser.verdict("decrypt") in (
                "Wrong key file, or the file is damaged. Choose the key file it was encrypted with.",
                "The CRC does not match: the file was not offered.")
            assert self.browser.private_files() == {"letter.txt": before}

    def native_verdict(self, crypted, key):
        """The last line orvan-en prints when it decrypts `crypted` with `key`."""
        folder = self.work / "verdict"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir()
        shutil.copy(crypted, folder / "in.crypt")
        shutil.copy(key, folder / "in.key")
        return run_native(folder, "-d", "-c", "in.crypt", "-k", "in.key")[-1]

    def test_a_wrong_key_file_shows_the_message_and_offers_nothing(self):
        other = self.work / "other.key"
        run_native(self.work, "-m", "-k", "other.key", "-l", "9000", "-a", "another authentication")
        crypted = self.crypted_by_the_program()
        expected = self.native_verdict(crypted, other)
        outcome, lines, offered = self.decrypt_in_page(crypted, other)
        assert outcome not in (DECRYPTED, ENCRYPTED, KEY_FILE_MADE), (outcome, lines)
        assert offered == [], offered
        assert lines[-1] == expected == text("en", "wrong_key_or_damaged"), (lines, expected)
        assert "result bad" in self.browser.driver.find_element(
            By.CSS_SELECTOR, "#decrypt .result").get_attribute("class")

    def test_a_damaged_file_shows_the_message_and_offers_nothing(self):
        crypted = self.crypted_by_the_program("damaged.crypt")
        damaged = bytearray(crypted.read_bytes())
        damaged[len(damaged) // 2] ^= 0x20
        crypted.write_bytes(bytes(damaged))
        expected = self.native_verdict(crypted, self.key)
        outcome, lines, offered = self.decrypt_in_page(crypted, self.key)
        assert outcome == CRC_WRONG and offered == [], (outcome, lines, offered)
        assert lines[-1] == expected == text("en", "crc_wrong"), (lines, expected)
        assert self.browser.verdict("decrypt") == "The CRC does not match: the file was not offered."

    def test_no_request_leaves_the_page(self):
        requests = self.browser.take_requests()
        assert requests, "the performance log shows not even the page"
        strays = [url for url in requests
                  if url != self.url and not url.startswith(("blob:", "data:"))]
        assert not strays, strays
        # Nor did the page try one that its policy refused, nor fail at all.
        errors = [entry["message"] for entry in self.browser.driver.get_log("browser")
                  if entry["level"] == "SEVERE"]
        assert not errors, errors


def german_tests(browser, scratch, url):
    """A browser whose language is German: the page and the program's lines in German."""
    tests = BrowserTests(browser, scratch, url, "de")

    def test_german_texts_from_the_browsers_language():
        outcome, lines, _ = tests.decrypt_in_page(tests.crypted_by_the_program(), tests.key)
        assert outcome == DECRYPTED and lines[-2:] == [text("de", "file_decrypted"), text("de", "crc_ok")], \
            lines
        assert browser.driver.find_element(By.ID, "tab-decrypt").text == "Entschlüsseln"
        browser.screenshot(SHOTS, "decrypt-german.png")
        browser.driver.find_element(By.ID, "language").click()
        assert browser.driver.find_element(By.ID, "tab-decrypt").text == "Decrypt"

    return [test_german_texts_from_the_browsers_language]


def large_file_tests(tests):
    def test_a_256_mib_file_end_to_end():
        plain = tests.work / "large.bin"
        write_pattern(plain, LARGE)
        tests.fresh_page()
        tests.browser.show("encrypt")
        tests.browser.choose("encrypt-plain", plain)
        tests.browser.choose("encrypt-key", tests.key)
        outcome, lines, _ = tests.browser.run("encrypt", timeout=600)
        assert outcome == ENCRYPTED, (outcome, lines)
        # The bar moved while the worker ran, and the page kept answering.
        seen = tests.browser.progress_seen
        assert any(0 < value < 100 for value in seen) and seen[-1] == 100, seen
        assert tests.browser.slowest_answer < 2, tests.browser.slowest_answer
        crypted = tests.work / "large.crypt"
        shutil.move(tests.browser.download("encrypt", timeout=600), crypted)
        outcome, lines, _ = tests.decrypt_in_page(crypted, tests.key, timeout=600)
        assert outcome == DECRYPTED, (outcome, lines)
        back = tests.browser.download("decrypt", timeout=600)
        assert sha256(back) == sha256(plain)
        back.unlink()
        crypted.unlink()
        plain.unlink()

    def test_a_1_gib_file_into_a_slow_picked_file_in_bounded_memory():
        folder = tests.work / "slow-stream"
        folder.mkdir()
        plain = folder / "huge.bin"
        write_pattern(plain, HUGE)
        shutil.copy(tests.key, folder / "office.key")
        run_native(folder, "-e", "-f", "huge.bin", "-c", "huge.crypt", "-k", "office.key")
        tests.fresh_page()
        # A small run first, so that what is measured is the run, not the
        # worker's start and the module's loading.
        tests.browser.pick_in_private_storage("letter.txt")
        tests.browser.show("decrypt")
        tests.browser.choose("decrypt-crypted", tests.crypted_by_the_program())
        tests.browser.choose("decrypt-key", tests.key)
        assert tests.browser.run("decrypt")[0] == DECRYPTED
        # A disk that takes 300 ms for each 4 MiB written.
        tests.browser.pick_in_private_storage("huge.bin", seconds_per_mib=0.075)
        tests.browser.choose("decrypt-crypted", folder / "huge.crypt")
        tests.browser.choose("decrypt-key", tests.key)
        before = tests.browser.resident_memory("renderer")
        peak = [before]
        outcome, lines, _ = tests.browser.run(
            "decrypt", timeout=900, sample=lambda: peak.append(tests.browser.resident_memory("renderer")))
        assert outcome == DECRYPTED and tests.browser.written("decrypt") == "huge.bin", (outcome, lines)
        grown = max(peak) - before
        print(f"     the renderer's resident memory grew by {grown >> 20} MiB at most "
              f"while {HUGE >> 20} MiB were written at 300 ms for each 4 MiB")
        # Kept whole, or made ahead of the disk, the output would add most of
        # its 1 GiB.
        assert grown < 256 << 20, f"{grown >> 20} MiB"
        # The bar follows what is written: it stood below its end until the
        # file was complete.
        seen = tests.browser.progress_seen
        assert 100 not in seen[:-1] and any(0 < value < 99 for value in seen), seen
        expected = []
        with open(plain, "rb") as f:
            for piece in iter(lambda: f.read(PIECE), b""):
                expected.append(hashlib.sha256(piece).hexdigest())
        assert tests.browser.private_file_digests("huge.bin", PIECE) == expected
        shutil.rmtree(folder)

    return [test_a_256_mib_file_end_to_end, test_a_1_gib_file_into_a_slow_picked_file_in_bounded_memory]


# Each headline in both languages, as the page words it.
HEADLINES = {
    "key_file_made": ("The key file was made.", "Die Schlüsseldatei wurde angelegt."),
    "wrong_key": ("Wrong key file, or the file is damaged. Choose the key file it was encrypted with.",
                  "Falsche Schlüsseldatei, oder die Datei ist beschädigt. Wählen Sie die Schlüsseldatei, "
                  "mit der sie verschlüsselt wurde."),
    "crc_wrong": ("The CRC does not match: the file was not offered.",
                  "Die CRC stimmt nicht: die Datei wurde nicht angeboten."),
    "key_too_short": ("The key file is too short for this. Choose the key file it was made with.",
                      "Die Schlüsseldatei ist dafür zu kurz. Wählen Sie die Schlüsseldatei, mit der sie angelegt "
                      "wurde."),
    "name_unusable": ("This file name cannot be used. Give a shorter name (at most 255 bytes).",
                      "Dieser Dateiname kann nicht verwendet werden. Geben Sie einen kürzeren Namen "
                      "(höchstens 255 Bytes)."),
    "not_read": ("A chosen file could not be read. Choose it again.",
                 "Eine gewählte Datei konnte nicht gelesen werden. Wählen Sie sie noch einmal."),
    "stopped": ("Stopped. Nothing was offered, and a chosen file was left as it was.",
                "Abgebrochen. Es wurde nichts angeboten, und eine gewählte Datei blieb, wie sie war."),
}


AXE_CORE = "4.14.1"


def axe_core(scratch):
    """The source of axe-core, from npm into `scratch` (once): it is run in the
    page by the test only, never part of it."""
    folder = scratch / "axe"
    script = folder / "node_modules" / "axe-core" / "axe.min.js"
    if not script.exists():
        folder.mkdir(exist_ok=True)
        subprocess.run(["npm", "install", "--no-save", "--no-audit", "--no-fund", "--prefix", str(folder),
                        f"axe-core@{AXE_CORE}"], check=True, capture_output=True, timeout=300)
    return script.read_text(encoding="utf-8")


def drop(browser, field, files):
    """Drops files made in the page, [(name, text)], on the file field `field`."""
    browser.driver.execute_script("""
        const [id, files] = arguments;
        const field = document.getElementById(id).closest('.file-field');
        const data = new DataTransfer();
        for (const [name, content] of files) data.items.add(new File([content], name));
        field.dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));
    """, field, files)


def behaviour_tests(tests):
    """What a user does with the page beyond a run that ends well: names
    that are no paths, stopping, leaving, the words for each outcome, the
    length field, dropping, and access by keyboard and screen reader."""
    browser = tests.browser
    work = tests.work
    other = work / "other.key"

    def other_key():
        if not other.exists():
            run_native(work, "-m", "-k", "other.key", "-l", "9000", "-a", "another authentication")
        return other

    def make(name, length="9000"):
        browser.type("make-authentication", AUTHENTICATION)
        browser.type("make-authentication-again", AUTHENTICATION)
        browser.type("make-length", length)
        browser.type("make-key-name", name)

    def test_names_outside_the_run_folder_only_name_the_download():
        for name, offered_name in (("/tmp/k.key", "k.key"), ("../k.key", "k.key"), ("..\\up.key", "up.key")):
            tests.fresh_page()
            make(name)
            outcome, lines, offered = browser.run("make")
            assert outcome == KEY_FILE_MADE and offered == [offered_name], (name, outcome, lines, offered)
            assert browser.download("make").read_bytes() == tests.key.read_bytes(), name
            assert not any("/run" in line for line in lines), lines
            assert f"Key file: {offered_name}" in lines, lines
        tests.fresh_page()
        browser.show("encrypt")
        browser.choose("encrypt-plain", tests.letter)
        browser.choose("encrypt-key", tests.key)
        browser.type("encrypt-crypted-name", "../x.crypt")
        outcome, lines, offered = browser.run("encrypt")
        assert outcome == ENCRYPTED and offered == ["x.crypt"], (outcome, lines, offered)
        back = work / "outside"
        back.mkdir()
        shutil.move(browser.download("encrypt"), back / "x.crypt")
        shutil.copy(tests.key, back / "office.key")
        assert run_native(back, "-d", "-c", "x.crypt", "-k", "office.key")[-1] == text("en", "crc_ok")

    def test_a_file_whose_name_begins_with_a_dot_decrypts():
        folder = work / "dotted"
        folder.mkdir()
        (folder / ".hidden").write_bytes(b"a hidden file's content\n" * 50)
        shutil.copy(tests.key, folder / "office.key")
        run_native(folder, "-e", "-f", ".hidden", "-c", "hidden.crypt", "-k", "office.key")
        outcome, lines, offered = tests.decrypt_in_page(folder / "hidden.crypt", tests.key)
        assert outcome == DECRYPTED and len(offered) == 1 and not offered[0].startswith("."), \
            (outcome, lines, offered)
        assert browser.download("decrypt").read_bytes() == (folder / ".hidden").read_bytes()

    def test_the_length_takes_digits_only():
        for typed, taken in (("1e5", None), ("12a", None), ("-5", None), ("", None), ("0x10", None),
                             (" 9000 ", 9000)):
            tests.fresh_page()
            make("made.key", typed)
            outcome, lines, offered = browser.run("make")
            field = browser.driver.find_element(By.ID, "make-length")
            note = browser.driver.find_element(By.ID, "make-length-note").text
            if taken is None:
                assert outcome == "refused" and offered == [], (typed, outcome, lines)
                assert field.get_attribute("aria-invalid") == "true", typed
                assert note.startswith("Digits only"), (typed, note)
            else:
                assert outcome == KEY_FILE_MADE and field.get_attribute("aria-invalid") == "false", (typed, outcome)
                assert browser.download("make").read_bytes() == tests.key.read_bytes()

    def start_a_long_run(form):
        """Starts a run of `form` that takes some seconds, with a picked file
        that holds something; what it held."""
        before = b"what the picked file held\n" * 40
        browser.pick_in_private_storage("picked", before)
        browser.show(form)
        if form == "make":
            make("long.key", "400000000")
        elif form == "encrypt":
            browser.choose("encrypt-plain", large_files()[0])
            browser.choose("encrypt-key", tests.key)
        else:
            browser.choose("decrypt-crypted", large_files()[1])
            browser.choose("decrypt-key", tests.key)
        browser.driver.find_element(By.CSS_SELECTOR, f"#{form} button.run").click()
        WebDriverWait(browser.driver, 60).until(
            lambda d: d.execute_script(f"return document.querySelector('#{form} progress').value > 0"))
        return before

    large = []

    def large_files():
        if not large:
            folder = work / "long"
            folder.mkdir()
            write_pattern(folder / "long.bin", LARGE)
            shutil.copy(tests.key, folder / "office.key")
            run_native(folder, "-e", "-f", "long.bin", "-c", "long.crypt", "-k", "office.key")
            large.extend([folder / "long.bin", folder / "long.crypt"])
        return large

    def test_stop_ends_a_run_in_each_mode():
        for form in ("make", "encrypt", "decrypt"):
            tests.fresh_page()
            before = start_a_long_run(form)
            stop = browser.driver.find_element(By.CSS_SELECTOR, f"#{form} button.stop")
            assert stop.is_displayed() and stop.text == "Stop", form
            stop.click()
            box = browser.driver.find_element(By.CSS_SELECTOR, f"#{form} .result")
            WebDriverWait(browser.driver, 30).until(lambda d: box.get_attribute("data-outcome"))
            assert box.get_attribute("data-outcome") == "stopped", (form, box.get_attribute("data-outcome"))
            assert browser.verdict(form) == HEADLINES["stopped"][0]
            assert not box.find_elements(By.CSS_SELECTOR, ".offer a, .offer .written"), form
            assert not stop.is_displayed(), form
            assert browser.private_files() == {"picked": before}, form
            # The next run works, with a new worker.
            if form == "make":
                browser.pick_in_private_storage("picked")
                make("made.key")
                outcome, lines, _ = browser.run("make")
                assert outcome == KEY_FILE_MADE, (outcome, lines)
                assert browser.private_files() == {"picked": tests.key.read_bytes()}

    def test_leaving_during_a_run_asks_first():
        # The browser asks when the page's beforeunload handler cancels the
        # event (WebDriver answers such a question itself, so the test sends
        # the event and reads the handler's answer).
        ask = """
            const event = new Event('beforeunload', {cancelable: true});
            window.dispatchEvent(event);
            return event.defaultPrevented;
        """
        tests.fresh_page()
        assert browser.driver.execute_script(ask) is False, "asks with no run going on"
        start_a_long_run("encrypt")
        assert browser.driver.execute_script(ask) is True, "leaves a run without asking"
        box = browser.driver.find_element(By.CSS_SELECTOR, "#encrypt .result")
        WebDriverWait(browser.driver, 120).until(lambda d: box.get_attribute("data-outcome"))
        assert box.get_attribute("data-outcome") == ENCRYPTED
        assert browser.driver.execute_script(ask) is False, "asks once the run is over"

    def outcome_cases():
        """(form, what to choose or drop, the outcome expected)."""
        short_key = work / "short.key"
        short_key.write_bytes(tests.key.read_bytes()[:100])
        damaged = tests.crypted_by_the_program("words-damaged.crypt")
        content = bytearray(damaged.read_bytes())
        content[len(content) // 2] ^= 0x20
        damaged.write_bytes(bytes(content))
        vanishing = work / "vanishing.txt"
        return [
            ("decrypt", {"decrypt-crypted": tests.crypted_by_the_program(), "decrypt-key": other_key()}, "wrong_key"),
            ("decrypt", {"decrypt-crypted": damaged, "decrypt-key": tests.key}, "crc_wrong"),
            ("encrypt", {"encrypt-plain": tests.letter, "encrypt-key": short_key}, "key_too_short"),
            ("encrypt", {"encrypt-plain": [("n" * 300, "a long name")], "encrypt-key": tests.key}, "name_unusable"),
            ("encrypt", {"encrypt-plain": vanishing, "encrypt-key": tests.key}, "not_read"),
        ]

    def show_outcome(form, fields):
        tests.fresh_page()
        browser.show(form)
        for field, value in fields.items():
            if isinstance(value, list):
                drop(browser, field, value)
                browser.type("encrypt-crypted-name", "long.crypt")
            else:
                if value.name == "vanishing.txt":
                    value.write_bytes(b"there when chosen")
                browser.choose(field, value)
                if value.name == "vanishing.txt":
                    value.unlink()
        return browser.run(form)

    def test_each_outcome_in_words_in_both_languages():
        for form, fields, expected in outcome_cases():
            outcome, lines, offered = show_outcome(form, fields)
            assert outcome == expected and offered == [], (expected, outcome, lines, offered)
            english, german = HEADLINES[expected]
            assert browser.verdict(form) == english, (expected, browser.verdict(form))
            # Announced, and the focus on it.
            driver = browser.driver
            WebDriverWait(driver, 5).until(lambda d: d.find_element(By.ID, "announce").text == english)
            assert driver.execute_script("return document.activeElement.classList.contains('verdict')")
            # The log folds away and shows the user's names.
            log = driver.find_element(By.CSS_SELECTOR, f"#{form} .result details")
            assert log.get_attribute("open") is None and not any("/run" in line for line in lines), lines
            driver.find_element(By.ID, "language").click()
            assert browser.verdict(form) == german, (expected, browser.verdict(form))
            driver.find_element(By.ID, "language").click()
            assert browser.verdict(form) == english

    def test_tabs_are_a_tab_list_used_by_keyboard():
        tests.fresh_page()
        driver = browser.driver
        tabs = driver.find_elements(By.CSS_SELECTOR, "[role=tablist] [role=tab]")
        assert [t.get_attribute("aria-controls") for t in tabs] == ["make", "encrypt", "decrypt"]
        tabs[0].click()
        tabs[0].send_keys(Keys.ARROW_RIGHT)
        assert driver.switch_to.active_element == tabs[1]
        assert [t.get_attribute("aria-selected") for t in tabs] == ["false", "true", "false"]
        assert driver.find_element(By.ID, "encrypt").is_displayed()
        assert not driver.find_element(By.ID, "make").is_displayed()
        tabs[1].send_keys(Keys.ARROW_LEFT, Keys.ARROW_LEFT)
        assert [t.get_attribute("aria-selected") for t in tabs] == ["false", "false", "true"]
        assert [t.get_attribute("tabindex") for t in tabs] == ["-1", "-1", "0"]
        for bar in driver.find_elements(By.TAG_NAME, "progress"):
            assert bar.get_attribute("aria-label"), "a progress bar without a name"

    def test_a_dropped_file_is_shown_as_chosen_and_only_one_is_taken():
        tests.fresh_page()
        browser.show("encrypt")
        drop(browser, "encrypt-plain", [("first.txt", "one"), ("second.txt", "two")])
        driver = browser.driver
        assert driver.execute_script("return document.getElementById('encrypt-plain').files[0].name") == "first.txt"
        shown = driver.find_element(By.CSS_SELECTOR, "#encrypt .file-field .chosen").text
        assert shown == "Only one file is taken: first.txt.", shown
        drop(browser, "encrypt-plain", [("single.txt", "one")])
        shown = driver.find_element(By.CSS_SELECTOR, "#encrypt .file-field .chosen").text
        assert shown == "single.txt (3 B)", shown

    def touch_targets_too_small():
        return browser.driver.execute_script("""
            return [...document.querySelectorAll('button, input, summary, a[href], [role=tab]')]
                .filter((e) => e.offsetParent !== null && e.type !== 'hidden')
                .map((e) => [e.id || e.className || e.tagName, e.getBoundingClientRect()])
                .filter(([, r]) => r.width < 44 || r.height < 44)
                .map(([name, r]) => `${name} ${r.width}x${r.height}`);
        """)

    def contrast(first, second):
        def luminance(colour):
            channels = [int(c) / 255 for c in colour[colour.index("(") + 1:-1].split(",")[:3]]
            linear = [c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4 for c in channels]
            return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]
        light, dark = sorted((luminance(first), luminance(second)), reverse=True)
        return (light + 0.05) / (dark + 0.05)

    def test_touch_targets_dark_look_and_drop_zones():
        driver = browser.driver
        try:
            driver.set_window_size(375, 900)
            for form in ("make", "encrypt", "decrypt"):
                tests.fresh_page()
                browser.show(form)
                small = touch_targets_too_small()
                assert not small, (form, small)
            for scheme, dark in (("light", False), ("dark", True)):
                driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                       {"features": [{"name": "prefers-color-scheme", "value": scheme}]})
                tests.fresh_page()
                browser.show("encrypt")
                colours = driver.execute_script("""
                    const field = getComputedStyle(document.querySelector('.file-field'));
                    return [field.borderTopColor, getComputedStyle(document.body).backgroundColor];
                """)
                background = colours[1]
                is_dark = contrast(background, "rgb(0, 0, 0)") < contrast(background, "rgb(255, 255, 255)")
                assert is_dark == dark, (scheme, background)
                assert contrast(*colours) >= 3, (scheme, colours, contrast(*colours))
        finally:
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
            driver.set_window_size(1000, 1400)

    def test_no_accessibility_violation_on_any_tab_or_outcome():
        axe = axe_core(tests.scratch)
        tags = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"]
        driver = browser.driver

        def check(where):
            driver.execute_script(axe)
            found = driver.execute_async_script("""
                const [tags, done] = arguments;
                axe.run(document, {runOnly: {type: 'tag', values: tags}, resultTypes: ['violations']})
                    .then((results) => done([results.violations.map((v) => [v.id, v.nodes.map((n) => n.html)]),
                                             axe.getRules(tags).map((rule) => rule.ruleId)]))
                    .catch((error) => done([[['axe failed', [String(error)]]], []]));
            """, tags)
            violations, rules = found
            assert not violations, (where, violations)
            return rules

        def states():
            for form in ("make", "encrypt", "decrypt"):
                tests.fresh_page()
                browser.show(form)
                yield f"the tab {form}"
            tests.fresh_page()
            make("made.key")
            browser.run("make")
            yield "a key file made"
            tests.fresh_page()
            make("made.key", "1e5")
            browser.run("make")
            yield "a length refused"
            for form, fields, expected in outcome_cases()[:2]:
                show_outcome(form, fields)
                yield expected
            tests.fresh_page()
            start_a_long_run("decrypt")
            yield "a run going on"
            driver.find_element(By.CSS_SELECTOR, "#decrypt button.stop").click()
            WebDriverWait(driver, 30).until(lambda d: d.execute_script(
                "return document.querySelector('#decrypt .result').dataset.outcome"))
            yield "a run stopped"

        rules = []
        try:
            for scheme in ("light", "dark"):
                driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                       {"features": [{"name": "prefers-color-scheme", "value": scheme}]})
                for where in states():
                    rules = check(f"{where} ({scheme})")
        finally:
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
        print(f"     axe-core {AXE_CORE}: {len(rules)} rules of {', '.join(tags)} on each state, light and dark: "
              f"{' '.join(rules)}")

    return [test_no_accessibility_violation_on_any_tab_or_outcome,
            test_names_outside_the_run_folder_only_name_the_download,
            test_a_file_whose_name_begins_with_a_dot_decrypts,
            test_the_length_takes_digits_only,
            test_stop_ends_a_run_in_each_mode,
            test_leaving_during_a_run_asks_first,
            test_each_outcome_in_words_in_both_languages,
            test_tabs_are_a_tab_list_used_by_keyboard,
            test_a_dropped_file_is_shown_as_chosen_and_only_one_is_taken,
            test_touch_targets_dark_look_and_drop_zones]


def run_all(named_tests):
    passed = failed = 0
    for name, test in named_tests:
        started = time.monotonic()
        try:
            test()
        except Exception:  # every failure is counted and shown, the rest still runs
            failed += 1
            print(f"FAIL {name}")
            traceback.print_exc(file=sys.stdout)
        else:
            passed += 1
            print(f"ok   {name} ({time.monotonic() - started:.1f} s)")
        sys.stdout.flush()
    return passed, failed


# The tests that give the page a file of its private file system as the one
# picked: Chromium has none for pages opened from the disk.
PRIVATE_STORAGE_TESTS = {"test_each_output_is_written_into_the_file_picked_when_the_run_starts",
                         "test_a_failed_run_leaves_the_picked_file_as_it_was"}


def methods(tests, where):
    return [(f"{where}: {name}", getattr(tests, name)) for name in sorted(dir(tests))
            if name.startswith("test_") and name != "test_no_request_leaves_the_page"
            and not (where == "file://" and name in PRIVATE_STORAGE_TESTS)] + \
        [(f"{where}: test_no_request_leaves_the_page", tests.test_no_request_leaves_the_page)]


def main():
    passed = failed = 0
    with tempfile.TemporaryDirectory(prefix="orvan-browser-") as scratch_name:
        scratch = pathlib.Path(scratch_name)
        served = scratch / "served"
        served.mkdir()
        shutil.copy(PAGE, served / "orvan.html")
        server = Server(served)
        browser = Browser(scratch)
        try:
            from_disk = BrowserTests(browser, scratch, PAGE.as_uri(), "file")
            from_server = BrowserTests(browser, scratch, server.url, "http")
            named = methods(from_disk, "file://") + methods(from_server, "http://")
            named += [("http://: " + t.__name__, t) for t in behaviour_tests(from_server)]
            named += [("http://: " + t.__name__, t) for t in large_file_tests(from_server)]
            named.append(("http://: test_no_request_leaves_the_page (after the large file)",
                          from_server.test_no_request_leaves_the_page))
            result = run_all(named)
            passed, failed = passed + result[0], failed + result[1]
        finally:
            browser.close()
            server.stop()
        german = Browser(scratch, "de-DE")
        try:
            result = run_all([("file:// German: " + t.__name__, t) for t in german_tests(german, scratch,
                                                                                         PAGE.as_uri())])
            passed, failed = passed + result[0], failed + result[1]
        finally:
            german.close()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
