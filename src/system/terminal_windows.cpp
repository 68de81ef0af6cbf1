// The Windows console: CONIN$ with its echo switched off, CONOUT$ for the
// prompt. Read as UTF-16 and handed on as UTF-8, as every other text of
// the programs is.
#include "system/terminal.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

#include <windows.h>

#include "system/secret_memory.h"
#include "system/utf8.h"

namespace {

// A console control handler runs on a thread of its own and can reach only
// static storage: the console and the mode it must get back.
std::atomic<HANDLE> echo_off_on{INVALID_HANDLE_VALUE};
std::atomic<DWORD> mode_before{0};

BOOL WINAPI restore_echo(DWORD)
{
    const HANDLE console = echo_off_on.load();
    if (console != INVALID_HANDLE_VALUE) {
        ::SetConsoleMode(console, mode_before.load());
    }
    return FALSE;  // the next handler, or the system's, ends the program
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle()
    {
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

Handle open_console(const wchar_t* name, DWORD access)
{
    return Handle(::CreateFileW(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr));
}

void write_text(HANDLE console, const char* text)
{
    DWORD written = 0;
    ::WriteConsoleA(console, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

// Appends the UTF-8 form of `code_point` to `answer` when it fits.
bool append_utf8(std::uint32_t code_point, std::span<char> answer, std::size_t& length)
{
    std::array<std::uint8_t, 4> bytes{};
    const std::size_t count = encode_utf8(code_point, bytes);
    const bool fits = length + count < answer.size();
    if (fits) {
        std::memcpy(answer.data() + length, bytes.data(), count);
        length += count;
    }
    secure_wipe(bytes.data(), bytes.size());
    return fits;
}

// Reads one line from the console `input` into `answer` as UTF-8
// (zero-terminated, without its line end); a line that does not fit is read
// to its end and dropped.
HiddenLine read_line(HANDLE input, std::span<char> answer)
{
    std::size_t length = 0;
    bool too_long = false;
    bool failed = false;
    wchar_t unit = 0;
    wchar_t high = 0;
    for (;;) {
        DWORD got = 0;
        if (::ReadConsoleW(input, &unit, 1, &got, nullptr) == 0) {
            failed = true;
            break;
        }
        if (got == 0 || unit == L'\n') {
            break;
        }
        if (unit == L'\r') {
            continue;
        }
        std::uint32_t code_point = unit;
        if (is_high_surrogate(unit)) {
            high = unit;
            continue;
        }
        if (is_low_surrogate(unit)) {
            code_point = high != 0 ? code_point_of(high, unit) : REPLACEMENT_CHARACTER;
        }
        high = 0;
        too_long = !append_utf8(code_point, answer, length) || too_long;
    }
    secure_wipe(&unit, sizeof unit);
    secure_wipe(&high, sizeof high);
    if (failed || too_long) {
        secure_wipe(answer.data(), answer.size());
        answer[0] = '\0';
        return {failed ? TerminalAnswer::failed : TerminalAnswer::too_long, 0};
    }
    answer[length] = '\0';
    return {TerminalAnswer::answered, length};
}

}  // namespace

bool standard_error_is_a_terminal()
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

HiddenLine ask_on_terminal(const char* prompt, std::span<char> answer)
{
    answer[0] = '\0';
    const Handle input = open_console(L"CONIN$", GENERIC_READ | GENERIC_WRITE);
    const Handle output = open_console(L"CONOUT$", GENERIC_READ | GENERIC_WRITE);
    DWORD before = 0;
    if (input.get() == INVALID_HANDLE_VALUE || output.get() == INVALID_HANDLE_VALUE ||
        ::GetConsoleMode(input.get(), &before) == 0) {
        return {TerminalAnswer::no_terminal, 0};
    }
    mode_before.store(before);
    echo_off_on.store(input.get());
    ::SetConsoleCtrlHandler(restore_echo, TRUE);
    ::SetConsoleMode(input.get(), (before & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT |
                                      ENABLE_PROCESSED_INPUT);
    // After echo went off, so that nothing typed after it can be shown.
    write_text(output.get(), prompt);
    const HiddenLine line = read_line(input.get(), answer);
    ::SetConsoleMode(input.get(), before);
    echo_off_on.store(INVALID_HANDLE_VALUE);
    ::SetConsoleCtrlHandler(restore_echo, FALSE);
    // The line end typed was not shown.
    write_text(output.get(), "\r\n");
    return line;
}

HiddenLine ask_shown_on_terminal(const char* prompt, std::span<char> answer)
{
    answer[0] = '\0';
    DWORD mode = 0;
    if (::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) == 0) {
        return {TerminalAnswer::no_terminal, 0};
    }
    const Handle input = open_console(L"CONIN$", GENERIC_READ | GENERIC_WRITE);
    const Handle output = open_console(L"CONOUT$", GENERIC_READ | GENERIC_WRITE);
    if (input.get() == INVALID_HANDLE_VALUE || output.get() == INVALID_HANDLE_VALUE) {
        return {TerminalAnswer::no_terminal, 0};
    }
    write_text(output.get(), prompt);
    return read_line(input.get(), answer);
}
