// Asking the person at the program's terminal for a secret: /dev/tty on
// POSIX systems, the console (CONIN$, CONOUT$) on Windows, whatever standard
// input and output are. Each system has one source file (terminal_posix.cpp,
// terminal_windows.cpp); the build picks it.
#pragma once

#include <cstddef>
#include <span>

enum class TerminalAnswer {
    no_terminal,  // the program has no terminal: nothing was asked
    answered,     // a line was read (it may be empty)
    too_long,     // the line did not fit `answer`; the field is empty
    failed,       // the terminal was there but could not be read
};

struct HiddenLine {
    TerminalAnswer outcome;
    std::size_t length;  // of the answer, when answered
};

// Writes `prompt` to the terminal, reads one line with echo off into
// `answer` (zero-terminated, without its line end; a line of more than
// answer.size() - 1 bytes is read to its end and dropped), turns echo back
// on and ends the line on the terminal. A signal that ends the program
// meanwhile (SIGINT, SIGTERM, SIGHUP, SIGQUIT; Ctrl-C, Ctrl-Break, a closed
// console) turns echo back on first. The bytes typed pass through no buffer
// but `answer`, or one that is wiped before the call returns.
HiddenLine ask_on_terminal(const char* prompt, std::span<char> answer);

// When standard input is a terminal (a console on Windows), and so a person
// may be there to answer: writes `prompt` to the terminal and reads one line,
// shown as it is typed, into `answer` as ask_on_terminal does. Otherwise
// asks nothing (no_terminal): a script that feeds standard input is never
// asked.
HiddenLine ask_shown_on_terminal(const char* prompt, std::span<char> answer);

// Whether standard error is a terminal (a console on Windows), for a
// progress line that only a person watching needs.
bool standard_error_is_a_terminal();

// The seams for tests: the driver asks through these.
using AskHidden = HiddenLine (*)(const char* prompt, std::span<char> answer);
using AskShown = HiddenLine (*)(const char* prompt, std::span<char> answer);
