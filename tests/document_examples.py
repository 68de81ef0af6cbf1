"""The worked examples of the project's documents (README.md and the Windows
README.txt), read from the documents themselves, and a shell session that
runs their commands one after another, reporting each one's status and
output: a test runs the examples as written and checks what they say.

A document's sections start at a heading: a line of "#" marks and a title in
README.md, a title underlined by "-" or "=" in README.txt. An example is a
block of lines indented by four blanks."""

import pathlib
import re
import subprocess

ROOT = pathlib.Path(__file__).resolve().parent.parent
README = ROOT / "README.md"
WINDOWS_README = ROOT / "packaging" / "windows" / "README.txt"


def _heading_level(lines, at):
    """The level of the heading at line `at` (1 is the highest), or None."""
    line = lines[at]
    marks = re.match(r"(#+) \S", line)
    if marks:
        return len(marks.group(1))
    if at + 1 < len(lines) and line.strip() and re.fullmatch(r"(-+|=+)", lines[at + 1]):
        return 1 if lines[at + 1].startswith("=") else 2
    return None


def section(document, title):
    """The lines of the section `title` of `document` (a path), up to the
    next heading of its level or above."""
    lines = pathlib.Path(document).read_text(encoding="utf-8").splitlines()
    starts = [at for at, line in enumerate(lines)
              if _heading_level(lines, at) and line.lstrip("# ") == title]
    if len(starts) != 1:
        raise AssertionError("not one section %r in %s" % (title, document))
    start = starts[0]
    level = _heading_level(lines, start)
    end = next((at for at in range(start + 2, len(lines))
                if (_heading_level(lines, at) or 99) <= level), len(lines))
    return lines[start + 1:end]


def blocks(lines):
    """The blocks of `lines` indented by four blanks, each a list of its
    lines without the indent; blank lines between two indented lines stay
    in the block."""
    found, current, blanks = [], None, 0
    for line in lines:
        if line.startswith("    ") and line.strip():
            if current is None:
                current = []
                found.append(current)
            current.extend([""] * blanks + [line[4:]])
            blanks = 0
        elif not line.strip() and current is not None:
            blanks += 1
        else:
            current, blanks = None, 0
    return found


def block(document, title, first_line):
    """The one block of section `title` of `document` whose first line
    starts with `first_line`."""
    matching = [found for found in blocks(section(document, title)) if found[0].startswith(first_line)]
    if len(matching) != 1:
        raise AssertionError("not one block starting with %r in %r of %s" % (first_line, title, document))
    return matching[0]


def shell_commands(lines):
    """The commands of a block for a POSIX shell: its lines, each a command,
    but that a command the shell sees unfinished (a function, a loop, a line
    ending in a backslash) takes the lines up to its end; blank lines and
    comment lines between commands apart."""
    commands, pending = [], []
    for line in lines:
        if not pending and (not line.strip() or line.lstrip().startswith("#")):
            continue
        pending.append(line)
        text = "\n".join(pending)
        if subprocess.run(["sh", "-n", "-c", text], capture_output=True, check=False).returncode == 0:
            commands.append(text)
            pending = []
    if pending:
        raise AssertionError("an unfinished command: %r" % "\n".join(pending))
    return commands


class Session:
    """Commands run one after another in one shell (a POSIX shell, or cmd
    under the Windows runner), so that each sees what the ones before it
    made, changed or defined. `run` runs them all, its standard error into
    its standard output, and returns for each its status and its output
    (with the line ends of the shell's system)."""

    MARKER = "@@orvan-example-ended"

    def __init__(self, shell):
        self.shell = shell
        self.commands = []

    def add(self, *commands):
        self.commands.extend(commands)

    def script(self):
        if self.shell == "sh":
            return "".join("%s\nprintf '\\n%s %%d\\n' $?\n" % (command, self.MARKER) for command in self.commands)
        # A batch file; every command's output ends with its line end, so
        # the marker begins a line of its own.
        return "@echo off\r\n" + "".join("%s\r\necho %s %%ERRORLEVEL%%\r\n" % (command, self.MARKER)
                                         for command in self.commands)

    def run(self, argv, cwd, env=None, timeout=300):
        done = subprocess.run(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=timeout, check=False)
        output = done.stdout.decode("utf-8", "replace")
        # The shell's marker follows a line end of its own; cmd's follows
        # the command's last one.
        before = r"\n" if self.shell == "sh" else r"(?:^|(?<=\n))"
        pieces = re.split(before + r"%s (-?\d+)\r?\n" % re.escape(self.MARKER), output)
        results = [(int(status), text) for text, status in zip(pieces[0::2], pieces[1::2])]
        if len(results) != len(self.commands) or pieces[-1]:
            raise AssertionError("the session ended after %d of %d commands (status %d): %r"
                                 % (len(results), len(self.commands), done.returncode, output))
        return results
