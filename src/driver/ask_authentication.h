// Asking for the authentication of -m when neither the command line nor the
// parameter file gave one.
#pragma once

#include <array>

#include "messages/messages.h"
#include "system/terminal.h"

enum class AskedAuthentication {
    not_asked,  // no terminal, the terminal failed, or the first answer was empty
    taken,      // both answers agreed and are in the field
    differ,     // the two answers differed; the field is empty
    too_long,   // an answer did not fit the field; the field is empty
};

// Asks through `ask` for the authentication and then for it once more,
// with the edition's prompts, and keeps it in `authentication` only when
// both answers agree. The second answer is wiped, whatever the outcome.
// Prints nothing on the console.
AskedAuthentication ask_authentication(AskHidden ask, const Console& console,
                                       std::array<char, 256>& authentication);
