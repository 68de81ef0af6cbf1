// The POSIX terminal: /dev/tty, echo switched off with termios.
#include "system/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "system/secret_memory.h"

namespace {

// A signal handler can reach only static storage: the terminal and the
// settings it must get back, while echo is off. Only one prompt is open at
// a time.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
volatile std::sig_atomic_t echo_off_on = -1;
struct termios settings_before;
struct sigaction actions_before[std::size(ENDING_SIGNALS)];

extern "C" void restore_echo_and_end(int signal_number)
{
    if (echo_off_on >= 0) {
        ::tcsetattr(echo_off_on, TCSANOW, &settings_before);
    }
    for (std::size_t n = 0; n < std::size(ENDING_SIGNALS); ++n) {
        if (ENDING_SIGNALS[n] == signal_number) {
            ::sigaction(signal_number, &actions_before[n], nullptr);
        }
    }
    // The signal's earlier action (its default, or the file layer's
    // cleanup) follows at once, since the handler runs with SA_NODEFER.
    ::raise(signal_number);
}

// Echo off, and the handlers that turn it back on, for its lifetime.
class EchoOff {
public:
    EchoOff(int terminal, const struct termios& before) : terminal_(terminal)
    {
        settings_before = before;
        echo_off_on = terminal;
        for (std::size_t n = 0; n < std::size(ENDING_SIGNALS); ++n) {
            ::sigaction(ENDING_SIGNALS[n], nullptr, &actions_before[n]);
            if (actions_before[n].sa_handler == SIG_IGN) {
                continue;  // ignored by whoever started the program: stays so
            }
            struct sigaction action {};
            action.sa_handler = restore_echo_and_end;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_NODEFER;
            ::sigaction(ENDING_SIGNALS[n], &action, nullptr);
        }
        struct termios quiet = before;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        quiet.c_lflag |= ICANON;
        ::tcsetattr(terminal, TCSAFLUSH, &quiet);
    }
    ~EchoOff()
    {
        ::tcsetattr(terminal_, TCSAFLUSH, &settings_before);
        echo_off_on = -1;
        for (std::size_t n = 0; n < std::size(ENDING_SIGNALS); ++n) {
            if (actions_before[n].sa_handler != SIG_IGN) {
                ::sigaction(ENDING_SIGNALS[n], &actions_before[n], nullptr);
            }
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int terminal_;
};

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

void write_all(int fd, const char* text, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

// Reads one line from `terminal` into `answer` (zero-terminated, without
// its line end); a line that does not fit is read to its end and dropped.
HiddenLine read_line(int terminal, std::span<char> answer)
{
    std::size_t length = 0;
    bool too_long = false;
    bool failed = false;
    char byte = 0;
    for (;;) {
        const ssize_t got = ::read(terminal, &byte, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            failed = true;
            break;
        }
        if (got == 0 || byte == '\n') {
            break;
        }
        if (length + 1 < answer.size()) {
            answer[length++] = byte;
        } else {
            too_long = true;
        }
    }
    secure_wipe(&byte, sizeof byte);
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
    return ::isatty(STDERR_FILENO) == 1;
}

HiddenLine ask_on_terminal(const char* prompt, std::span<char> answer)
{
    answer[0] = '\0';
    const Descriptor terminal(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    struct termios before;
    if (terminal.get() < 0 || ::tcgetattr(terminal.get(), &before) != 0) {
        return {TerminalAnswer::no_terminal, 0};
    }
    HiddenLine line{};
    {
        // Echo goes off before the prompt shows (dropping what was typed
        // ahead), so that nothing typed after it can be shown.
        const EchoOff echo_off(terminal.get(), before);
        write_all(terminal.get(), prompt, std::strlen(prompt));
        line = read_line(terminal.get(), answer);
    }
    // The line end typed was not shown.
    write_all(terminal.get(), "\n", 1);
    return line;
}

HiddenLine ask_shown_on_terminal(const char* prompt, std::span<char> answer)
{
    answer[0] = '\0';
    if (::isatty(STDIN_FILENO) != 1) {
        return {TerminalAnswer::no_terminal, 0};
    }
    // The program's own terminal, where the person is, even when standard
    // output goes to a file.
    const Descriptor terminal(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (terminal.get() < 0) {
        return {TerminalAnswer::no_terminal, 0};
    }
    write_all(terminal.get(), prompt, std::strlen(prompt));
    return read_line(terminal.get(), answer);
}
