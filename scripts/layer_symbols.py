#!/usr/bin/env python3
"""Fails when a layer's library calls into a layer above it.

Arguments: the nm program, then the layers' static libraries from the bottom
up. A symbol that a library leaves undefined must be defined by a library
below it (or by the system's libraries, which define none of ours): one that
only a library above defines is a call upward. The linker would resolve such
a call whenever the program happens to pull in the object above anyway;
this check does not depend on that.
"""
import subprocess
import sys


def symbols(nm, library):
    """The symbols `library` defines and those it leaves undefined."""
    listing = subprocess.run([nm, "--format=posix", library], check=True, capture_output=True, text=True).stdout
    defined, undefined = set(), set()
    for line in listing.splitlines():
        parts = line.split()
        if len(parts) < 2 or line.endswith(":"):
            continue  # a member's name, "liborvan_x.a[file.o]:"
        name, kind = parts[0], parts[1]
        if kind == "U":
            undefined.add(name)
        elif kind not in ("w", "v"):
            defined.add(name)
    return defined, undefined


def main(nm, libraries):
    tables = [symbols(nm, library) for library in libraries]
    faults = 0
    for low, (defined_low, undefined_low) in enumerate(tables):
        below = set().union(*(tables[n][0] for n in range(low + 1)))
        for high in range(low + 1, len(tables)):
            for name in sorted((undefined_low - below) & tables[high][0]):
                print(f"{libraries[low]} calls {name} of the higher layer {libraries[high]}")
                faults += 1
    print(f"{len(libraries)} libraries read, {faults} calls upward")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
