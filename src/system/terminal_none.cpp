// A system without a terminal to ask on (the browser page): nothing is ever
// asked.
#include "system/terminal.h"

bool standard_error_is_a_terminal()
{
    return false;
}

HiddenLine ask_on_terminal(const char*, std::span<char> answer)
{
    answer[0] = '\0';
    return {TerminalAnswer::no_terminal, 0};
}

HiddenLine ask_shown_on_terminal(const char*, std::span<char> answer)
{
    answer[0] = '\0';
    return {TerminalAnswer::no_terminal, 0};
}
