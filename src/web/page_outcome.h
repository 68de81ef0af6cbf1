// What one run of the page came to, from the working mode's outcome: the
// page offers a file only for a run that ended well.
#pragma once

#include <optional>

#include "modes/outcome.h"

enum class PageOutcome {
    failed = 0,  // no working mode ran, or it did not end well
    key_file_made = 1,
    encrypted = 2,
    decrypted = 3,            // the CRC-32 matches
    decrypted_crc_wrong = 4,  // decrypted, but the CRC-32 does not match
};

// The PageOutcome of a run whose working mode came to `mode` (nothing: no
// working mode ran).
PageOutcome page_outcome_of(const std::optional<ModeOutcome>& mode);
