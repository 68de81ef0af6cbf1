// How the modes build the outcome of a failure.
#pragma once

#include <cerrno>

#include "modes/outcome.h"

// The outcome `outcome` of a file step that failed on `file`, with the
// error number the system left (none when it left 0).
inline ModeOutcome file_failure(Outcome outcome, FileRole file)
{
    ModeOutcome result{outcome};
    if (errno != 0) {
        result.cause = SystemError{errno, file};
    }
    return result;
}
