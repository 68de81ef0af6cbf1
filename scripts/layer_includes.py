#!/usr/bin/env python3
"""Reads every #include of src/ and fails on one that goes against the layers.

The layers, from the bottom: system, cipher, format, messages, modes, driver,
web. A file may include its own layer and those below it, never one above;
the operating systems' headers (<unistd.h>, <sys/...>, <windows.h> ...) only
in the system layer; and the project's headers include one another without
a cycle. The tests' helpers in src/testing may include any layer, and only
tests include them. The library's public headers (include/orvan/) belong to
the modes layer, which implements them: they include the standard library's
headers alone, so that an installed copy stands on its own. Run with the
source folder as its argument.
"""
import re
import sys
from pathlib import Path

LAYERS = ["system", "cipher", "format", "messages", "modes", "driver", "web"]
TESTING = "testing"
PUBLIC = "orvan"  # include/orvan/, the public headers
PUBLIC_LAYER = "modes"
SYSTEM_HEADER = re.compile(
    r"(sys/.*|unistd|fcntl|io|windows|bcrypt|direct|share|termios|pwd|dirent|dlfcn|"
    r"emscripten/.*|emscripten|winver|conio)\.h")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
# The page's entry point is the browser build's seam to emscripten.
SYSTEM_HEADER_ALLOWED = {"web/page_entry.cpp"}


def is_test_file(name):
    return re.search(r"_test\.cpp$|_testing\.h$|_test_support\.(h|cpp)$|^crypt_test_files\.", name) is not None


def main(source):
    src = Path(source) / "src"
    faults = []
    graph = {}
    for path in sorted((Path(source) / "include" / PUBLIC).glob("*.h")):
        relative = f"{PUBLIC}/{path.name}"
        graph[relative] = []
        for quote, target in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if quote == '"' or SYSTEM_HEADER.fullmatch(target):
                faults.append(f"include/{relative}: includes {target}, not a header of the standard library")
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or path.parent.parent != src:
            continue
        layer = path.parent.name
        relative = f"{layer}/{path.name}"
        if layer not in LAYERS and layer != TESTING:
            faults.append(f"{relative}: the folder {layer} is no layer")
            continue
        graph[relative] = []
        for quote, target in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if quote == "<":
                if SYSTEM_HEADER.fullmatch(target) and layer not in ("system", TESTING) \
                        and not is_test_file(path.name) and relative not in SYSTEM_HEADER_ALLOWED:
                    faults.append(f"{relative}: includes the system's <{target}> outside the system layer")
                continue
            if "/" not in target:
                continue  # a generated header of the build (orvan_version.h)
            graph[relative].append(target)
            included = target.split("/")[0]
            if included == PUBLIC:
                included = PUBLIC_LAYER
            if included == TESTING:
                if layer != TESTING and not is_test_file(path.name):
                    faults.append(f"{relative}: includes the tests' {target}")
            elif included not in LAYERS:
                faults.append(f"{relative}: includes {target} of no layer")
            elif layer != TESTING and LAYERS.index(included) > LAYERS.index(layer):
                faults.append(f"{relative}: includes {target} of the higher layer {included}")
    for missing in sorted({t for targets in graph.values() for t in targets if t not in graph}):
        faults.append(f"{missing}: included, but no such file")

    # A cycle among the headers: a depth-first walk that meets a header on
    # its own path.
    state = {}

    def walk(node, trail):
        state[node] = "open"
        for target in graph.get(node, []):
            if state.get(target) == "open":
                faults.append("include cycle: " + " -> ".join(trail[trail.index(target):] + [target]))
            elif target not in state:
                walk(target, trail + [target])
        state[node] = "done"

    for node in graph:
        if node not in state:
            walk(node, [node])

    for fault in faults:
        print(fault)
    print(f"{len(graph)} files read, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent))
