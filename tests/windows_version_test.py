#!/usr/bin/env python3
"""The version resource of both Windows programs, as Windows reads it:
the build's version in the fixed part and in the texts, the product's name,
the edition's description, the file's name and the licence.

Usage: windows_version_test.py VERSION (ORVAN_EN, ORVAN_DE and the reader of
version resources, ORVAN_VERSION_READER, from the environment)
"""

import os
import subprocess
import sys
import unittest

from orvan_testlib import command, edition

VERSION = sys.argv.pop(1) if len(sys.argv) > 1 else ""


def version_resource(program):
    done = subprocess.run(command(os.environ["ORVAN_VERSION_READER"], program), capture_output=True,
                          timeout=60, check=False)
    lines = done.stdout.decode("utf-8").splitlines()
    if done.returncode != 0:
        raise AssertionError("no version resource read: %r" % lines)
    return dict(line.split("=", 1) for line in lines[1:])


class VersionResource(unittest.TestCase):
    def test_each_edition_carries_the_build_version(self):
        self.assertRegex(VERSION, r"^\d+\.\d+\.\d+$")
        descriptions = {"en": "orvan file encryption, English edition",
                        "de": "orvan file encryption, German edition"}
        for language, description in descriptions.items():
            with self.subTest(language=language):
                self.assertEqual(version_resource(edition(language)), {
                    "fixed FileVersion": VERSION + ".0",
                    "fixed ProductVersion": VERSION + ".0",
                    "ProductName": "orvan",
                    "ProductVersion": VERSION,
                    "FileVersion": VERSION,
                    "FileDescription": description,
                    "OriginalFilename": "orvan-" + language + ".exe",
                    "LegalCopyright": "Copyright (c) 2026 The orvan developers. MIT License.",
                })


if __name__ == "__main__":
    unittest.main()
