"""Helpers for the tests of the built programs.

The programs' paths come from the environment: ORVAN_EN and ORVAN_DE, set by
CTest to the built orvan-en and orvan-de.
"""

import os
import pathlib
import subprocess
import tempfile

GOLDEN = pathlib.Path(__file__).resolve().parent / "golden"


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


def run_in(folder, language, arguments, timeout=60):
    """Runs an edition in `folder` and returns (status, stdout bytes, stderr bytes)."""
    done = subprocess.run([edition(language), *arguments], cwd=folder, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=timeout, check=False)
    return done.returncode, done.stdout, done.stderr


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
