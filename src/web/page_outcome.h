// What one run of a working mode came to, told from the lines it printed:
// the page offers a file only for a run that ended well.
#pragma once

#include <string_view>

#include "messages/messages.h"

enum class PageOutcome {
    failed = 0,  // no mode ended with its success message
    key_file_made = 1,
    encrypted = 2,
    decrypted = 3,          // "CRC ok!" after the decryption
    decrypted_crc_wrong = 4,  // decrypted, but the CRC-32 does not match
};

// The outcome that `printed`, the lines of one run in the language of
// `catalogue`, tell. A line counts only when it is a whole line of that
// text.
PageOutcome outcome_of(std::string_view printed, Catalogue catalogue);
