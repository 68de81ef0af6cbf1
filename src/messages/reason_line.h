// The second line of a failed file step: why it failed, in the edition's
// words, from the system's error number. The C library's own texts are not
// used: they follow the locale, not the edition.
#pragma once

#include "messages/messages.h"

// The reason line for the error number `error_number` (an errno value):
// the wording of its cause (reason_cause.h), or reason_other, which shows
// the number.
Message reason_of(int error_number);

// Prints the reason line for `error_number` on the console.
void say_reason(const Console& console, int error_number);
