"""Helpers for the tests of the built programs.

The programs' paths come from the environment: ORVAN_EN and ORVAN_DE, set by
CTest to the built orvan-en and orvan-de. In a Windows build CTest also sets
ORVAN_TARGET_SYSTEM to Windows and ORVAN_RUNNER to the command that runs a
Windows program here (under Wine); the tests still run on this system's
Python, so their own failures fail the run.
"""

import os
import pathlib
import subprocess
import tempfile
import time
import unittest

GOLDEN = pathlib.Path(__file__).resolve().parent / "golden"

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


def run_in(folder, language, arguments, timeout=60):
    """Runs an edition in `folder` and returns (status, stdout bytes, stderr bytes)."""
    done = subprocess.run(command(edition(language), *arguments), cwd=folder, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=timeout, check=False)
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


def run_on_terminal(language, arguments, folder, typed=(), stderr_on_terminal=True, timeout=60):
    """Runs an edition in `folder` with a pseudo-terminal as its controlling
    terminal, its standard input and (with `stderr_on_terminal`) its standard
    error; standard output and otherwise standard error go to pipes. Each
    entry of `typed` (bytes) is typed once the terminal shows a new prompt,
    text ending in ": ". Returns (status, stdout bytes, stderr bytes or None,
    all the terminal showed, the terminal's local modes after the run)."""
    import fcntl
    import pty
    import select
    import termios
    import threading

    master, slave = pty.openpty()

    def take_the_terminal():
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    process = subprocess.Popen(command(edition(language), *arguments), cwd=folder, stdin=slave,
                               stdout=subprocess.PIPE,
                               stderr=slave if stderr_on_terminal else subprocess.PIPE,
                               start_new_session=True, preexec_fn=take_the_terminal)
    pipes = {}

    def collect(name, stream):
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
            if to_type and len(shown) > answered_at and shown.endswith(b": "):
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
