// Terminals for tests: none at all, or one whose answers are given ahead.
#pragma once

#include <cstring>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "system/terminal.h"

inline HiddenLine no_terminal(const char*, std::span<char> answer)
{
    answer[0] = '\0';
    return {TerminalAnswer::no_terminal, 0};
}

// A terminal at which the answers of `typed` are typed, one per prompt, and
// which keeps the prompts it was shown. One such terminal at a time: its
// state is shared.
struct ScriptedTerminal {
    static inline std::deque<std::string> typed;
    static inline std::vector<std::string> prompts;

    static HiddenLine ask(const char* prompt, std::span<char> answer)
    {
        prompts.emplace_back(prompt);
        answer[0] = '\0';
        if (typed.empty()) {
            return {TerminalAnswer::failed, 0};
        }
        const std::string line = typed.front();
        typed.pop_front();
        if (line.size() + 1 > answer.size()) {
            return {TerminalAnswer::too_long, 0};
        }
        std::memcpy(answer.data(), line.data(), line.size());
        answer[line.size()] = '\0';
        return {TerminalAnswer::answered, line.size()};
    }
};
