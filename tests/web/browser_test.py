"""The page orvan.html in headless Chromium, opened from the disk and from a
local server on 127.0.0.1: what it makes, encrypts and decrypts is checked
against the native orvan-en (ORVAN_EN) byte for byte, its messages against
what the program prints, and no request may leave the page.

Environment (set by CTest): ORVAN_PAGE, ORVAN_EN, ORVAN_DE, ORVAN_SHOTS (the
folder for a screenshot of each mode). Run with the system's Python, which
has Debian's python3-selenium. Prints "N passed, N failed".
"""

import base64
import functools
import hashlib
import json
import http.server
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
import orvan_testlib  # noqa: E402
from orvan_testlib import text  # noqa: E402

from selenium import webdriver  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

PAGE = pathlib.Path(os.environ["ORVAN_PAGE"]).resolve()
SHOTS = pathlib.Path(os.environ["ORVAN_SHOTS"])
AUTHENTICATION = "a quite long authentication, with blanks"
LARGE = 256 << 20
PIECE = 4 << 20

# The outcomes of page_outcome.h, as the result box shows them.
FAILED, KEY_FILE_MADE, ENCRYPTED, DECRYPTED, DECRYPTED_CRC_WRONG = "0", "1", "2", "3", "4"


def run_native(folder, *arguments):
    """Runs orvan-en in `folder` with an empty parameter file; its lines."""
    (folder / "empty.par").write_bytes(b"")
    status, out, err = orvan_testlib.run_in(folder, "en", [*arguments, "-p", "empty.par"], timeout=600)
    if status != 12 or err:
        raise AssertionError(f"orvan-en {arguments}: status {status}, {out!r} {err!r}")
    return out.decode("latin-1").splitlines()


class Browser:
    """One headless Chromium with its own profile and download folder."""

    def __init__(self, scratch, language="en-US"):
        self.downloads = scratch / f"downloads-{language}"
        self.downloads.mkdir()
        self.profile = tempfile.mkdtemp(prefix="orvan-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ("--headless=new", "--disable-background-networking", "--disable-component-update",
                         "--disable-sync", "--no-first-run", "--disable-quic", "--disable-gpu",
                         f"--user-data-dir={self.profile}", f"--lang={language}", "--window-size=1000,1400"):
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
        options.add_experimental_option("prefs", {
            "download.default_directory": str(self.downloads),
            "download.prompt_for_download": False,
            "intl.accept_languages": language,
        })
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        service = Service(executable_path="/usr/bin/chromedriver")
        self.driver = webdriver.Chrome(options=options, service=service)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": str(self.downloads)})
        # What the browser loads for itself before any page is opened.
        self.driver.get("about:blank")
        time.sleep(1)
        self.requests = []
        self.take_requests()

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

    def open(self, url):
        self.driver.get(url)
        WebDriverWait(self.driver, 30).until(lambda d: d.find_element(By.ID, "make").is_displayed())

    def take_requests(self):
        """The URLs the page asked for since the last call."""
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                self.requests.append(message["params"]["request"]["url"])
        found, self.requests = self.requests, []
        return [url for url in found if url != "about:blank"]

    def show(self, form):
        self.driver.find_element(By.CSS_SELECTOR, f"nav button[data-form={form}]").click()

    def choose(self, field, path):
        self.driver.find_element(By.ID, field).send_keys(str(path))

    def type(self, field, value):
        element = self.driver.find_element(By.ID, field)
        element.clear()
        element.send_keys(value)

    def run(self, form, timeout=60, sample=None):
        """Submits `form`, waits for its result, returns (outcome, lines, offered names).
        While it waits it reads the progress bar: `progress_seen` holds the
        values it found, `slowest_answer` the longest the page took to answer;
        `sample`, if given, is called at each look."""
        for old in self.downloads.iterdir():
            old.unlink()
        self.driver.find_element(By.CSS_SELECTOR, f"#{form} button.run").click()
        box = f"#{form} .result"
        self.progress_seen = []
        self.slowest_answer = 0.0
        deadline = time.monotonic() + timeout
        while True:
            asked = time.monotonic()
            outcome, progress = self.driver.execute_script(
                f"return [document.querySelector('{box}').dataset.outcome,"
                f" document.querySelector('#{form} progress').value];")
            self.slowest_answer = max(self.slowest_answer, time.monotonic() - asked)
            self.progress_seen.append(progress)
            if sample:
                sample()
            if outcome:
                break
            if time.monotonic() > deadline:
                raise AssertionError(f"no result of {form} within {timeout} s")
            time.sleep(0.2)
        lines = self.driver.find_element(By.CSS_SELECTOR, f"{box} .lines").get_attribute("textContent")
        offered = [link.get_attribute("download")
                   for link in self.driver.find_elements(By.CSS_SELECTOR, f"{box} .offer a")]
        return outcome, lines.splitlines(), offered

    def written(self, form):
        """The name of the chosen file the form's output was written into, or None."""
        found = self.driver.find_elements(By.CSS_SELECTOR, f"#{form} .result .offer .written")
        return found[0].get_attribute("data-name") if found else None

    def pick_in_private_storage(self, name, content=None):
        """Replaces the browser's save picker (which needs a person) by one that
        hands out `name` in the page's private file system, holding `content`
        beforehand if given; `window.picked` records what the page suggested."""
        failed = self.driver.execute_async_script("""
            const [name, content, done] = arguments;
            (async () => {
                const folder = await navigator.storage.getDirectory();
                for await (const old of folder.keys()) await folder.removeEntry(old);
                const handle = await folder.getFileHandle(name, {create: true});
                if (content !== null) {
                    const writable = await handle.createWritable();
                    await writable.write(Uint8Array.from(atob(content), (c) => c.charCodeAt(0)));
                    await writable.close();
                }
                window.picked = [];
                window.showSaveFilePicker = async (options) => {
                    window.picked.push(options.suggestedName);
                    return handle;
                };
                done(null);
            })().catch((error) => done(String(error)));
        """, name, None if content is None else base64.b64encode(content).decode("ascii"))
        assert failed is None, failed

    def private_files(self):
        """{name: bytes} of the page's private file system."""
        found = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            (async () => {
                const files = {};
                for await (const [name, handle] of (await navigator.storage.getDirectory()).entries()) {
                    const bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer());
                    let text = '';
                    for (let at = 0; at < bytes.length; at += 0x8000) {
                        text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
                    }
                    files[name] = btoa(text);
                }
                done(files);
            })();
        """)
        return {name: base64.b64decode(content) for name, content in found.items()}

    def private_file_digests(self, name):
        """The SHA-256 of each PIECE bytes of `name` in the private file system,
        read a piece at a time, as hex."""
        return self.driver.execute_async_script("""
            const [name, piece, done] = arguments;
            (async () => {
                const folder = await navigator.storage.getDirectory();
                const file = await (await folder.getFileHandle(name)).getFile();
                const digests = [];
                for (let at = 0; at < file.size; at += piece) {
                    const bytes = await file.slice(at, at + piece).arrayBuffer();
                    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
                    digests.push([...digest].map((b) => b.toString(16).padStart(2, '0')).join(''));
                }
                done(digests);
            })();
        """, name, PIECE)

    def resident_memory(self):
        """The resident memory of all of the browser's processes, in bytes."""
        children = {}
        for entry in pathlib.Path("/proc").iterdir():
            if entry.name.isdigit():
                try:
                    status = (entry / "status").read_text()
                except OSError:
                    continue
                fields = dict(line.split(":", 1) for line in status.splitlines() if ":" in line)
                children.setdefault(int(fields["PPid"]), []).append((int(entry.name), fields))
        total = 0
        waiting = [self.driver.service.process.pid]
        while waiting:
            for pid, fields in children.get(waiting.pop(), []):
                waiting.append(pid)
                if "VmRSS" in fields:
                    total += int(fields["VmRSS"].split()[0]) * 1024
        return total

    def verdict(self, form):
        return self.driver.find_element(By.CSS_SELECTOR, f"#{form} .result .verdict").text

    def download(self, form, timeout=120):
        """Clicks the form's download link; the downloaded file's path."""
        link = self.driver.find_element(By.CSS_SELECTOR, f"#{form} .result .offer a")
        name = link.get_attribute("download")
        link.click()
        target = self.downloads / name
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if target.exists() and not list(self.downloads.glob("*.crdownload")):
                return target
            time.sleep(0.2)
        raise AssertionError(f"no download of {name}: {list(self.downloads.iterdir())}")

    def screenshot(self, name):
        SHOTS.mkdir(parents=True, exist_ok=True)
        self.driver.save_screenshot(str(SHOTS / name))


class Server:
    """A static server of the page's folder on 127.0.0.1, for the test's span."""

    def __init__(self, folder):
        handler = functools.partial(_QuietHandler, directory=str(folder))
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/orvan.html"

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join()


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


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
        self.browser.screenshot(f"make-{self.where}.png")
        made = self.browser.download("make")
        assert made.read_bytes() == self.key.read_bytes(), "the page's key file differs from orvan-en -m"

    def test_make_refuses_two_different_authentications(self):
        self.fresh_page()
        self.browser.type("make-authentication", AUTHENTICATION)
        self.browser.type("make-authentication-again", AUTHENTICATION + "!")
        outcome, _, offered = self.browser.run("make")
        assert outcome == "refused" and offered == [], (outcome, offered)
        assert self.browser.verdict("make") == "The two authentications differ."

    def test_encrypted_in_the_page_decrypts_with_the_program(self):
        self.fresh_page()
        self.browser.show("encrypt")
        self.browser.choose("encrypt-plain", self.letter)
        self.browser.choose("encrypt-key", self.key)
        outcome, lines, offered = self.browser.run("encrypt")
        assert outcome == ENCRYPTED and lines[-1] == text("en", "file_encrypted"), (outcome, lines)
        assert offered == ["letter.txt.crypt"], offered
        self.browser.screenshot(f"encrypt-{self.where}.png")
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
        assert box.get_attribute("data-outcome") == "-1"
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
        self.browser.screenshot(f"decrypt-{self.where}.png")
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
                (self.crypted_by_the_program(), other, FAILED,
                 "Error: Wrong key file, or the encrypted file is damaged!"),
                (damaged, self.key, DECRYPTED_CRC_WRONG, "CRC wrong!")):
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
                "Nothing was written.", "The CRC does not match: the file is not offered.")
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
        assert outcome == DECRYPTED_CRC_WRONG and offered == [], (outcome, lines, offered)
        assert lines[-1] == expected == text("en", "crc_wrong"), (lines, expected)
        assert self.browser.verdict("decrypt") == "The CRC does not match: the file is not offered."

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
        assert browser.driver.find_element(By.CSS_SELECTOR, "nav button[data-form=decrypt]").text == "Entschlüsseln"
        browser.screenshot("decrypt-german.png")
        browser.driver.find_element(By.ID, "language").click()
        assert browser.driver.find_element(By.CSS_SELECTOR, "nav button[data-form=decrypt]").text == "Decrypt"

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

    def test_a_256_mib_file_streams_into_the_picked_file_in_bounded_memory():
        folder = tests.work / "large-stream"
        folder.mkdir()
        plain = folder / "large.bin"
        write_pattern(plain, LARGE)
        shutil.copy(tests.key, folder / "office.key")
        run_native(folder, "-e", "-f", "large.bin", "-c", "large.crypt", "-k", "office.key")
        tests.fresh_page()
        # A small run first, so that what is measured is the run, not the
        # worker's start and the module's loading.
        tests.browser.pick_in_private_storage("letter.txt")
        tests.browser.show("decrypt")
        tests.browser.choose("decrypt-crypted", tests.crypted_by_the_program())
        tests.browser.choose("decrypt-key", tests.key)
        assert tests.browser.run("decrypt")[0] == DECRYPTED
        tests.browser.pick_in_private_storage("large.bin")
        tests.browser.choose("decrypt-crypted", folder / "large.crypt")
        tests.browser.choose("decrypt-key", tests.key)
        before = tests.browser.resident_memory()
        peak = [before]
        outcome, lines, _ = tests.browser.run(
            "decrypt", timeout=600, sample=lambda: peak.append(tests.browser.resident_memory()))
        assert outcome == DECRYPTED and tests.browser.written("decrypt") == "large.bin", (outcome, lines)
        grown = max(peak) - before
        print(f"     the browser's resident memory grew by {grown >> 20} MiB at most "
              f"while {LARGE >> 20} MiB streamed")
        # Pages the worker has handed over wait for the collector, so the
        # browser's memory rises and falls by some 100 MiB whatever the size;
        # an output kept whole would add all of its 256 MiB.
        assert grown < LARGE * 3 // 4, f"{grown >> 20} MiB"
        expected = []
        with open(plain, "rb") as f:
            for piece in iter(lambda: f.read(PIECE), b""):
                expected.append(hashlib.sha256(piece).hexdigest())
        assert tests.browser.private_file_digests("large.bin") == expected
        shutil.rmtree(folder)

    return [test_a_256_mib_file_end_to_end, test_a_256_mib_file_streams_into_the_picked_file_in_bounded_memory]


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
