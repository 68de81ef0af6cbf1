// A console shows the bytes a program writes in its own code page (437 or
// 850 on most systems), whatever the program's code page is; only UTF-16
// text written with WriteConsoleW shows as meant. A file or a pipe gets the
// UTF-8 bytes, the line end made CR LF by the stream's text mode.
#include "system/console_line.h"

#include <string>

#include <io.h>
#include <windows.h>

namespace {

// The console behind `out`, or nothing when `out` is a file, a pipe or a
// device other than a console.
HANDLE console_of(std::FILE* out)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(out)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || ::GetConsoleMode(handle, &mode) == 0) {
        return nullptr;
    }
    return handle;
}

// The line as UTF-16 with CR LF; bytes that are not UTF-8 show as U+FFFD.
std::wstring wide_line(std::string_view line)
{
    std::wstring wide;
    if (!line.empty()) {
        const int source_length = static_cast<int>(line.size());
        const int length = ::MultiByteToWideChar(CP_UTF8, 0, line.data(), source_length, nullptr, 0);
        wide.resize(static_cast<std::size_t>(length > 0 ? length : 0));
        if (length > 0) {
            ::MultiByteToWideChar(CP_UTF8, 0, line.data(), source_length, wide.data(), length);
        }
    }
    wide += L"\r\n";
    return wide;
}

}  // namespace

void write_console_line(std::FILE* out, std::string_view line)
{
    const HANDLE console = console_of(out);
    if (console == nullptr) {
        std::fwrite(line.data(), 1, line.size(), out);
        std::fputc('\n', out);
        std::fflush(out);
        return;
    }
    // Whatever the stream still holds goes first, to keep the order.
    std::fflush(out);
    const std::wstring wide = wide_line(line);
    const wchar_t* rest = wide.data();
    DWORD left = static_cast<DWORD>(wide.size());
    while (left > 0) {
        DWORD written = 0;
        if (::WriteConsoleW(console, rest, left, &written, nullptr) == 0 || written == 0) {
            return;
        }
        rest += written;
        left -= written;
    }
}
