"""Headless Chromium driving the page orvan.html, and a static server of the
page on 127.0.0.1: what the browser test and the page's benchmark share.
Run with the system's Python, which has Debian's python3-selenium.
"""

import base64
import functools
import http.server
import json
import os
import pathlib
import shutil
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait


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
        self.driver.find_element(By.ID, f"tab-{form}").click()

    def choose(self, field, path):
        self.driver.find_element(By.ID, field).send_keys(str(path))

    def type(self, field, value):
        element = self.driver.find_element(By.ID, field)
        element.clear()
        element.send_keys(value)

    def run(self, form, timeout=60, sample=None, interval=0.2):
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
            time.sleep(interval)
        lines = self.driver.find_element(By.CSS_SELECTOR, f"{box} .lines").get_attribute("textContent")
        offered = [link.get_attribute("download")
                   for link in self.driver.find_elements(By.CSS_SELECTOR, f"{box} .offer a")]
        return outcome, lines.splitlines(), offered

    def written(self, form):
        """The name of the chosen file the form's output was written into, or None."""
        found = self.driver.find_elements(By.CSS_SELECTOR, f"#{form} .result .offer .written")
        return found[0].get_attribute("data-name") if found else None

    def pick_in_private_storage(self, name, content=None, seconds_per_mib=0):
        """Replaces the browser's save picker (which needs a person) by one that
        hands out `name` in the page's private file system, holding `content`
        beforehand if given; `window.picked` records what the page suggested.
        With `seconds_per_mib`, each write into it first waits that long for
        each MiB it writes, as a slow disk would."""
        failed = self.driver.execute_async_script("""
            const [name, content, secondsPerMiB, done] = arguments;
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
                const slowed = secondsPerMiB === 0 ? handle : {
                    name: handle.name,
                    async createWritable() {
                        const writable = await handle.createWritable();
                        return {
                            async write(chunk) {
                                const size = chunk.data ? chunk.data.byteLength : chunk.byteLength;
                                await new Promise((go) => setTimeout(go, (size / 1048576) * secondsPerMiB * 1000));
                                return writable.write(chunk);
                            },
                            truncate: (size) => writable.truncate(size),
                            close: () => writable.close(),
                            abort: () => writable.abort(),
                        };
                    },
                };
                window.showSaveFilePicker = async (options) => {
                    window.picked.push(options.suggestedName);
                    return slowed;
                };
                done(null);
            })().catch((error) => done(String(error)));
        """, name, None if content is None else base64.b64encode(content).decode("ascii"), seconds_per_mib)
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

    def private_file_digests(self, name, piece):
        """The SHA-256 of each `piece` bytes of `name` in the private file system,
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
        """, name, piece)

    def resident_memory(self, kind=None):
        """The resident memory of the browser's processes, in bytes: of all of
        them, or of those of one `kind` ("renderer": the page and its workers)."""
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
                if "VmRSS" in fields and (kind is None or self._is_kind(pid, kind)):
                    total += int(fields["VmRSS"].split()[0]) * 1024
        return total

    @staticmethod
    def _is_kind(pid, kind):
        # Chromium writes its arguments over its own, as one line.
        try:
            arguments = pathlib.Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ").split()
        except OSError:
            return False
        return f"--type={kind}".encode() in arguments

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

    def screenshot(self, folder, name):
        folder.mkdir(parents=True, exist_ok=True)
        self.driver.save_screenshot(str(folder / name))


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
