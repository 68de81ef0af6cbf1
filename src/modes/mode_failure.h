// How the modes build the outcome of a failed file step.
#pragma once

#include "modes/outcome.h"
#include "system/result.h"

// The outcome `outcome` of a step that failed with `error`; its cause is
// that error when the system gave an error number.
inline ModeOutcome file_failure(Outcome outcome, const SystemError& error)
{
    ModeOutcome result{outcome};
    if (error.number != 0) {
        result.cause = error;
    }
    return result;
}

// The outcome of key material the key file did not give: a failed read, or
// (no error number) a key file that ended before its length.
inline ModeOutcome key_read_failure(const SystemError& error)
{
    return error.number != 0 ? file_failure(Outcome::key_file_not_read, error) : ModeOutcome{Outcome::key_file_changed};
}
