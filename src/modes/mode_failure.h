// How the modes build the outcome of a failed file step.
#pragma once

#include <cerrno>

#include "modes/outcome.h"

// The outcome `outcome` of a step on `file` that failed with the system's
// error number `error`; no cause when that is 0 (the system gave none).
inline ModeOutcome file_failure(Outcome outcome, FileRole file, int error)
{
    ModeOutcome result{outcome};
    if (error != 0) {
        result.cause = SystemError{error, file};
    }
    return result;
}

// The same for an open or a create that has just failed, which leaves its
// reason in errno (InputFile::open, OutputFile::create).
inline ModeOutcome open_failure(Outcome outcome, FileRole file)
{
    return file_failure(outcome, file, errno);
}
