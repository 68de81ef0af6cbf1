// The driver: from the arguments and the parameter file to one working mode.
#pragma once

#include <chrono>
#include <optional>
#include <span>

#include "driver/progress_line.h"
#include "messages/messages.h"
#include "modes/outcome.h"
#include "system/file_layer.h"
#include "system/random_source.h"
#include "system/terminal.h"

// Runs the program on `args` (its own name first) and returns the exit
// status: 0 when an argument asks for `--help` or `/?` (the usage screen) or
// `--version` (one line with the edition and version), nothing opened; 14
// when the parameter file is not named or cannot be opened; 11 for the usage
// screen (no arguments), a missing mode, a value too long for its field (no
// working mode runs then), or an unrecognised argument that no mode entry of
// the parameter file cleared; 12 for every other run, whatever the working
// mode reported. When -m would replace a key file, `confirm` asks first
// whether to (key_file_may_be_replaced); any answer but yes ends the run
// with the status it had, before the echo and with nothing made. When -m has
// no authentication, it is asked for through
// `ask` (twice; two answers that differ end the run with a message before
// the echo, with the status the run had). Each argument taken as the
// authentication is blanked in place (blank_argument) once copied; the copy,
// and what was typed, is wiped before the driver returns. Encryption draws
// its offsets from `random`; the progress line reads `clock`.
int run_driver(std::span<char* const> args, const Console& console,
               const FileLayer& files = system_file_layer(), AskHidden ask = ask_on_terminal,
               AskShown confirm = ask_shown_on_terminal, const RandomSource& random = system_random_bytes,
               const ProgressClock& clock = std::chrono::steady_clock::now);

// What run_driver came to: the exit status and, when a working mode ran,
// its outcome (already told on the console).
struct DriverRun {
    int status;
    std::optional<ModeOutcome> mode = std::nullopt;
};

// run_driver, for a caller that reads the working mode's outcome as well.
DriverRun run_driver_with_outcome(std::span<char* const> args, const Console& console,
                                  const FileLayer& files = system_file_layer(), AskHidden ask = ask_on_terminal,
                                  AskShown confirm = ask_shown_on_terminal,
                                  const RandomSource& random = system_random_bytes,
                                  const ProgressClock& clock = std::chrono::steady_clock::now);
