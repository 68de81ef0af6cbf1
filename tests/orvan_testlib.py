"""The harness of the tests of the built programs: the programs, the texts
they print, runs of them in scratch folders and their captured output.

The programs' paths come from the environment: ORVAN_EN, ORVAN_DE and
ORVAN_PROGRAM, set by CTest to the built orvan-en, orvan-de and orvan. In a Windows build CTest also sets
ORVAN_TARGET_SYSTEM to Windows and ORVAN_RUNNER to the command that runs a
Windows program here (under Wine); the tests still run on this system's
Python, so their own failures fail the run.

The texts come from the editions' catalogues in the sources, the files the
programs are built from, so that a test names a text by its identifier and
never holds a copy of it.
"""

import functools
import os
import pathlib
import pwd
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

TESTS = pathlib.Path(__file__).resolve().parent
GOLDEN = TESTS / "golden"
SOURCES = TESTS.parent / "src"

ON_WINDOWS = os.environ.get("ORVAN_TARGET_SYSTEM") == "Windows"


def leave_the_terminal():
    """-m without an authentication asks for it on the controlling terminal,
    which a test started from a shell would have: the tests run in a session
    of their own, without one, unless a test gives a program a pseudo-terminal
    (run_on_terminal)."""
    try:
        os.setsid()
    except (AttributeError, OSError):
        pass  # already a session's leader, or no sessions on this system


leave_the_terminal()


def windows_lacks(what):
    """Skips a test whose means Windows does not have, saying which."""
    return unittest.skipIf(ON_WINDOWS, "Windows has no " + what)


def command(program, *arguments):
    """The command line that runs `program` with `arguments` on this system."""
    runner = os.environ.get("ORVAN_RUNNER")
    return [runner, program, *arguments] if runner else [program, *arguments]


def console_text(output):
    """The programs' standard output with the line ends of this system's
    consoles taken back to line feeds: on Windows every line ends with
    carriage return and line feed, and a line feed without its carriage
    return is a fault."""
    if not ON_WINDOWS:
        return output
    bare = output.replace(b"\r\n", b"").count(b"\n")
    if bare:
        raise AssertionError("%d line(s) of the output end without CR LF: %r" % (bare, output))
    return output.replace(b"\r\n", b"\n")


def edition(language):
    """The path of the built edition for `language` ("en" or "de")."""
    variable = "ORVAN_" + language.upper()
    path = os.environ.get(variable)
    if not path:
        raise RuntimeError(variable + " is not set; run the tests through ctest")
    return path


# One entry of a catalogue: the identifiers of its case labels (of the
# enumeration named), then the string literals its return statement joins.
def catalogue_entry(enumeration):
    return re.compile(r'((?:case\s+%s::\w+\s*:\s*)+)return\s+((?:"(?:[^"\\]|\\.)*"\s*)+);' % enumeration)


C_ESCAPES = {"n": "\n", "t": "\t", "\\": "\\", '"': '"', "'": "'", "?": "?"}


def unescape(literal):
    """The text of a C string literal's inside (simple escapes only)."""
    return re.sub(r"\\(.)", lambda escape: C_ESCAPES[escape.group(1)], literal)


def read_catalogue(file_name, enumeration):
    """The texts of the one file `file_name` under src, by identifier of
    `enumeration`, with their printf placeholders."""
    found = sorted(SOURCES.rglob(file_name))
    if len(found) != 1:
        raise RuntimeError("not one %s under %s: %s" % (file_name, SOURCES, found))
    source = found[0].read_text(encoding="utf-8")
    texts = {}
    for labels, literals in catalogue_entry(enumeration).findall(source):
        joined = "".join(unescape(literal) for literal in re.findall(r'"((?:[^"\\]|\\.)*)"', literals))
        for identifier in re.findall(enumeration + r"::(\w+)", labels):
            texts[identifier] = joined
    if not texts:
        raise RuntimeError("no texts read from " + str(found[0]))
    return texts


@functools.lru_cache(maxsize=None)
def catalogue(language):
    """The texts of edition `language` ("en" or "de") by message identifier,
    read from its catalogue file (catalogue_<language>.cpp under src), with
    their printf placeholders."""
    return read_catalogue("catalogue_%s.cpp" % language, "Message")


@functools.lru_cache(maxsize=None)
def program_catalogue(language):
    """The texts of the orvan program in `language` ("en" or "de") by
    identifier, read from orvan_texts_<language>.cpp under src."""
    return read_catalogue("orvan_texts_%s.cpp" % language, "OrvanText")


def program_text(language, identifier, *values):
    """The text of the orvan program in `language` for `identifier`, its %s
    placeholders filled with `values`."""
    template = program_catalogue(language)[identifier]
    return template % values if values else template


def program():
    """The path of the built orvan program."""
    path = os.environ.get("ORVAN_PROGRAM")
    if not path:
        raise RuntimeError("ORVAN_PROGRAM is not set; run the tests through ctest")
    return os.path.abspath(path)


def text(language, identifier, *values):
    """The line edition `language` prints for message `identifier`, its
    placeholders (%s, %d, %lu) filled with `values`."""
    template = catalogue(language)[identifier]
    return template.replace("%lu", "%d") % values if values else template


def text_pattern(language, identifier):
    """A regular expression that matches the whole line of `identifier` for
    any values, each placeholder a group: numbers for %d and %lu, any text
    for %s."""
    pieces = re.split(r"(%lu|%d|%s|%%)", catalogue(language)[identifier])
    groups = {"%lu": r"(\d+)", "%d": r"(-?\d+)", "%s": "(.*)", "%%": "%"}
    return "".join(groups.get(piece, re.escape(piece)) for piece in pieces)


def printed(language, *messages):
    """The bytes edition `language` prints for `messages`, one line each: a
    message is an identifier or a tuple of an identifier and its values."""
    return "".join(text(language, *((message,) if isinstance(message, str) else message)) + "\n"
                   for message in messages).encode()


def golden(name):
    """The bytes of the golden file `name` under tests/golden."""
    return (GOLDEN / name).read_bytes()


def scratch_folder(test, prefix, files):
    """A scratch folder for `test`, removed after it, holding `files` (a
    mapping of names to bytes); returns its path."""
    folder = tempfile.TemporaryDirectory(prefix=prefix)
    test.addCleanup(folder.cleanup)
    for name, content in files.items():
        (pathlib.Path(folder.name) / name).write_bytes(content)
    return folder.name


def run_in(folder, language, arguments, timeout=60, preexec_fn=None, program=None, env=None):
    """Runs an edition (or `program`) in `folder`, with the environment `env`
    when given, and returns (status, stdout bytes, stderr bytes)."""
    done = subprocess.run(command(program or edition(language), *arguments), cwd=folder, env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout, preexec_fn=preexec_fn,
                          check=False)
    return done.returncode, console_text(done.stdout), done.stderr


def run_edition(language, arguments, files=None, timeout=60):
    """Runs an edition in a fresh scratch folder holding `files` (a mapping of
    names to bytes) and returns (status, stdout bytes). Anything on standard
    error is a failure: the programs write only to standard output."""
    with tempfile.TemporaryDirectory(prefix="orvan-test-") as folder:
        for name, content in (files or {}).items():
            (pathlib.Path(folder) / name).write_bytes(content)
        status, out, err = run_in(folder, language, arguments, timeout)
        if err:
            raise AssertionError("the program wrote to standard error: %r" % err)
        return status, out


def run_on_terminal(language, arguments, folder, typed=(), stderr_on_terminal=True, timeout=60, program=None,
                    env=None):
    """Runs an edition (or `program`) in `folder`, with the environment `env`
    when given, with a pseudo-terminal as its controlling terminal, its
    standard input and (with `stderr_on_terminal`) its standard error;
    standard output and otherwise standard error go to pipes. Each entry of
    `typed` (bytes) is typed once the terminal shows a new prompt, text
    ending in ": " or, for a question, ") ". Returns (status, stdout bytes, stderr bytes or None, all
    the terminal showed, the terminal's local modes after the run)."""
    import fcntl
    import pty
    import select
    import termios
    import threading

    master, slave = pty.openpty()

    def take_the_terminal():
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    process = subprocess.Popen(command(program or edition(language), *arguments), cwd=folder, env=env,
                               stdin=slave,
                               stdout=subprocess.PIPE,
                               stderr=slave if stderr_on_terminal else subprocess.PIPE,
                               start_new_session=True, preexec_fn=take_the_terminal)
    pipes = {}

    def collect(name, stream):
        with stream:
            pipes[name] = stream.read()

    readers = [threading.Thread(target=collect, args=("out", process.stdout))]
    if not stderr_on_terminal:
        readers.append(threading.Thread(target=collect, args=("err", process.stderr)))
    for reader in readers:
        reader.start()
    shown = bytearray()
    answered_at = 0
    to_type = list(typed)
    deadline = time.monotonic() + timeout
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 0.05)
            if ready:
                try:
                    shown += os.read(master, 65536)
                except OSError:
                    break
            if to_type and len(shown) > answered_at and shown.endswith((b": ", b") ")):
                os.write(master, to_type.pop(0))
                answered_at = len(shown)
            if not ready and process.poll() is not None:
                break
        else:
            process.kill()
            raise AssertionError("the run did not end: %r" % bytes(shown))
        status = process.wait(timeout=10)
        modes = termios.tcgetattr(slave)[3]
    finally:
        for reader in readers:
            reader.join(timeout=10)
        os.close(master)
        os.close(slave)
    return status, console_text(pipes["out"]), pipes.get("err"), bytes(shown), modes


def limit_file_size(limit):
    """For preexec_fn: the child's files may not grow past `limit` bytes, and
    a write past it fails with EFBIG instead of killing the child."""

    def prepare():
        import resource

        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    return prepare


class OtherUser:
    """Another user of this machine (nobody, or the user of `ids`, a user id
    and group id that need no account), for the tests that act as one: the
    tests run as root, and `command` runs a command as that user, by
    setpriv, without the tests' groups but with `groups`, ids of groups that
    need no entry either.

    What that user must reach goes into `folder`, a folder of the helper's
    own in the system's temporary folder (root's, open to all to enter, never
    to write; removed by `close`): the build folder may lie in a folder only
    its owner may enter, as a clone in root's home does, so a program is
    copied there first (`program`). `home` inside it is the user's own, as
    may be any file or folder handed to it with `give`."""

    NAME = "nobody"

    def __init__(self, ids=None, groups=()):
        if ids is None:
            account = pwd.getpwnam(self.NAME)
            ids = account.pw_uid, account.pw_gid
        self.uid, self.gid = ids
        self.groups = tuple(groups)
        self.copies = {}
        self.folder = tempfile.mkdtemp(prefix="orvan-other-user-")
        try:
            os.chmod(self.folder, 0o755)
            self.home = os.path.join(self.folder, "home")
            os.mkdir(self.home)
            self.give(self.home)
            reached = subprocess.run(self.command("test", "-w", self.home, "-a", "-x", self.home), check=False)
            if reached.returncode != 0:
                raise RuntimeError("the user %s cannot reach %s: point TMPDIR at a folder every user may enter"
                                   % (self.NAME, self.folder))
        except BaseException:
            self.close()
            raise

    @classmethod
    def for_test(cls, test, **options):
        """One for `test` (with the options of the constructor), closed after it."""
        user = cls(**options)
        test.addCleanup(user.close)
        return user

    def command(self, *arguments):
        """The command line that runs `arguments` as the user."""
        groups = ["--groups=" + ",".join(map(str, self.groups))] if self.groups else ["--clear-groups"]
        return ["setpriv", "--reuid=%d" % self.uid, "--regid=%d" % self.gid, *groups, *arguments]

    def give(self, path):
        """Makes the file or folder at `path` the user's; returns the path."""
        os.chown(path, self.uid, self.gid)
        return path

    def program(self, path):
        """A copy of the program at `path` that the user may run, and not
        change, in `folder`; returns the copy's path."""
        if path not in self.copies:
            # A folder for each, so that programs of one name do not meet.
            copies = os.path.join(self.folder, "programs", str(len(self.copies)))
            os.makedirs(copies)
            os.chmod(copies, 0o755)
            copy = os.path.join(copies, os.path.basename(path))
            shutil.copyfile(path, copy)
            os.chmod(copy, 0o755)
            self.copies[path] = copy
        return self.copies[path]

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)


# For the tests that act as another user.
needs_another_user = unittest.skipUnless(
    hasattr(os, "geteuid") and os.geteuid() == 0 and shutil.which("setpriv"),
    "needs root and setpriv to act as another user")


def built_programs(prefix):
    """The absolute paths of the two editions the environment variables
    <prefix>EN and <prefix>DE name, by edition; "" for one that is unset."""
    named = {language: os.environ.get(prefix + language.upper(), "") for language in ("en", "de")}
    return {language: os.path.abspath(path) if path else "" for language, path in named.items()}


PROGRAMS = built_programs("ORVAN_")
# The test builds, whose encryption takes its offsets from ORVAN_GIVEN_OFFSETS.
GIVEN_OFFSETS_PROGRAMS = built_programs("ORVAN_GIVEN_OFFSETS_")

PARAMETER_FILE = "params"

# The texts that tell a working mode succeeded.
SUCCESS = ("file_encrypted", "file_decrypted", "crc_ok", "key_file_created")

# The last line of every outcome a working mode can end with.
OUTCOMES = {
    "-e": {"plain_file_not_opened", "crypted_file_not_opened", "key_file_not_opened",
           "key_file_short_encrypt", "file_encrypted", "plain_file_not_read",
           "crypted_file_not_written", "key_file_not_read", "same_file", "random_numbers_not_drawn",
           "plain_file_changed"},
    "-d": {"crypted_file_not_opened", "key_file_not_opened", "key_file_short_decrypt",
           "plain_file_not_opened", "crc_ok", "crc_wrong", "plain_file_not_written",
           "crypted_file_not_read", "key_file_not_read", "same_file", "plain_file_kept",
           "wrong_key_or_damaged"},
    "-m": {"key_file_not_opened", "key_file_created", "key_file_not_written"},
}


class Run:
    """One finished run of a program: its status and its output lines."""

    def __init__(self, edition, status, output):
        self.edition = edition
        self.status = status
        self.lines = console_text(output).decode("utf-8", "replace").split("\n")
        if self.lines and self.lines[-1] == "":
            self.lines.pop()

    def says(self, key, *values):
        return text(self.edition, key, *values) in self.lines

    def reason(self):
        """The identifier of the reason line that ends the output (why a
        file step failed), or None when there is none."""
        last = self.lines[-1] if self.lines else ""
        for key in sorted(catalogue(self.edition)):
            if key.startswith("reason_") and re.fullmatch(text_pattern(self.edition, key), last):
                return key
        return None

    def outcome(self):
        """The identifier of the last line's text, a reason line aside, or
        None when it is no text a working mode ends with."""
        lines = self.lines[:-1] if self.reason() else self.lines
        last = lines[-1] if lines else ""
        for key in sorted(set().union(*OUTCOMES.values())):
            if re.fullmatch(text_pattern(self.edition, key), last):
                return key
        return None

    def succeeded(self):
        return any(self.says(key) for key in SUCCESS)


class ScratchFolderTest(unittest.TestCase):
    """A test in a fresh scratch folder (its path in `folder`), removed after
    it, that holds the files of SCRATCH_FILES (names to bytes) at the start."""

    SCRATCH_PREFIX = "orvan-test-"
    SCRATCH_FILES = {}

    def setUp(self):
        self.folder = scratch_folder(self, self.SCRATCH_PREFIX, self.SCRATCH_FILES)

    def path(self, name):
        return os.path.join(self.folder, name)

    def write(self, name, data):
        """Writes the file `name`, and the folders it needs; returns its path."""
        os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
        with open(self.path(name), "wb") as stream:
            stream.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as stream:
            return stream.read()

    def names(self):
        """The names in the scratch folder, sorted."""
        return sorted(os.listdir(self.folder))

    def stop_while_writing(self, process, complete_size, inputs=("plain", "crypted", "key")):
        """Stops the process once one of its open files in the scratch folder
        but for the `inputs` and the target "out" (so the output being written,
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
                        and os.path.basename(where) not in inputs + ("out", PARAMETER_FILE)):
                    process.send_signal(signal.SIGSTOP)
                    self.assertLess(os.stat(link).st_size, complete_size)
                    return
            time.sleep(0.001)
        self.fail("the run wrote nothing within 60 s")


class ScratchTest(ScratchFolderTest):
    """A test in a fresh folder, with an empty parameter file beside it."""

    SCRATCH_PREFIX = "orvan-fault-"
    SCRATCH_FILES = {PARAMETER_FILE: b""}

    def setUp(self):
        for edition, program in PROGRAMS.items():
            if not os.path.isfile(program):
                self.fail(f"ORVAN_{edition.upper()} does not name the built program: {program!r}")
        super().setUp()
        self.parameters = self.path(PARAMETER_FILE)

    def entries(self):
        """The names in the scratch folder, but for the parameter file."""
        return set(os.listdir(self.folder)) - {PARAMETER_FILE}

    def left_after_the_end(self, before):
        """The names in the scratch folder that were not there `before`, once
        the program that just ended has let go of its files. Under Wine the
        Wine server closes a killed program's files a moment after the
        process is gone, and only then is a file removed at its close."""
        deadline = time.monotonic() + (5 if ON_WINDOWS else 0)
        while True:
            left = self.entries() - before
            if not left or time.monotonic() >= deadline:
                return left
            time.sleep(0.01)

    def start(self, edition, *arguments, parameters=None, preexec_fn=None):
        """Starts a program in the scratch folder, with the empty parameter
        file unless another is named, and returns the process."""
        return subprocess.Popen(command(PROGRAMS[edition], *arguments, "-p", parameters or self.parameters),
                                cwd=self.folder, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, preexec_fn=preexec_fn)

    def run_program(self, edition, *arguments, parameters=None, preexec_fn=None, timeout=120):
        process = self.start(edition, *arguments, parameters=parameters, preexec_fn=preexec_fn)
        try:
            output, _ = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            self.fail(f"no outcome within {timeout} s: {arguments}")
        return Run(edition, process.returncode, output)

    def make_key(self, name="key", length=4000, authentication="fault tests"):
        run = self.run_program("en", "-m", "-a", authentication, "-l", str(length), "-k", name)
        self.assertTrue(run.says("key_file_created"), run.lines)
        return self.path(name)

    def encrypt(self, plain, crypted, key="key"):
        run = self.run_program("en", "-e", "-f", plain, "-c", crypted, "-k", key)
        self.assertTrue(run.says("file_encrypted"), run.lines)
        return self.path(crypted)

    def assert_outcome(self, run, mode, allowed=None):
        """The run ended with status 12 and one of the outcomes of `mode`
        (or of `allowed`), and no success was claimed beside an error."""
        self.assertEqual(run.status, 12, run.lines)
        outcome = run.outcome()
        self.assertIn(outcome, allowed if allowed is not None else OUTCOMES[mode], run.lines)
        if outcome not in SUCCESS and outcome not in ("crc_wrong", "plain_file_kept"):
            self.assertFalse(run.succeeded(), run.lines)
        return outcome
