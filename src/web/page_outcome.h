// What one run of the page came to, from the working mode's outcome: the
// page offers a file only for a run that ended well, and words the others
// by what the user can do about them.
#pragma once

#include <optional>

#include "modes/outcome.h"

// The numbers are the page's (page.js OUTCOMES): keep them in step.
enum class PageOutcome {
    failed = 0,  // no working mode ran, or it ended in no way worded below
    key_file_made = 1,
    encrypted = 2,
    decrypted = 3,               // the CRC-32 matches
    decrypted_crc_wrong = 4,     // decrypted, but the CRC-32 does not match
    wrong_key_or_damaged = 5,    // the header decrypts to noise
    key_file_too_short = 6,      // for encrypting, or for this crypted file
    file_not_read = 7,           // a chosen file could not be opened or read
    output_not_written = 8,      // the output could not be made or written
    name_unusable = 9,           // the plain file's name cannot be stored
};

// The PageOutcome of a run whose working mode came to `mode` (nothing: no
// working mode ran).
PageOutcome page_outcome_of(const std::optional<ModeOutcome>& mode);
