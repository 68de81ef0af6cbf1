// A system without a terminal to ask on (the browser page): nothing is ever
// asked.
#include "fileops/terminal.h"

HiddenLine ask_on_terminal(const char*, std::span<char> answer)
{
    answer[0] = '\0';
    return {TerminalAnswer::no_terminal, 0};
}
