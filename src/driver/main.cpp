// The entry point of one edition; ORVAN_EDITION_TEXT names its catalogue.
#include <cstdio>

#include "driver/messages.h"

int main()
{
    const Console console{stdout, ORVAN_EDITION_TEXT};
    say(console, Message::usage_title);
    return 11;
}
