// The orvan program: from its arguments to its exit status.
#pragma once

#include <span>
#include <string>

#include "driver/orvan_language.h"
#include "system/terminal.h"

inline constexpr int ORVAN_ALL_DONE = 0;
inline constexpr int ORVAN_SOME_FAILED = 1;
inline constexpr int ORVAN_USAGE_ERROR = 2;

// Runs the command `arguments` (without the program's name) ask for and
// returns the exit status: 0 when every file succeeded (and for --help and
// --version), 1 when any failed, 2 for a usage error (one line on standard
// error, nothing done). Messages go to standard error, in `language`; data,
// help, inspect's lines and --json's objects to standard output. A progress
// line is drawn when `error_is_terminal`. keygen asks through `ask`.
int run_orvan(std::span<const std::string> arguments, OrvanLanguage language, AskHidden ask,
              bool error_is_terminal);
