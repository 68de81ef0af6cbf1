// The operating system's part of printing a message: one finished line to
// the console stream. Each system has one source file (console_line_posix.cpp,
// console_line_windows.cpp; the build picks it).
#pragma once

#include <cstdio>
#include <string_view>

// Writes `line` (UTF-8, without a line end) and a line end to `out`, flushed
// at once. On Windows, where `out` is a console, the line goes to it as
// UTF-16 text, so that it shows right whatever the console's code page;
// there, and in a file or a pipe, the line ends with CR LF. Elsewhere the
// bytes go out as they are, with a line feed. A failed write is not reported:
// the run's outcome does not depend on its messages.
void write_console_line(std::FILE* out, std::string_view line);
