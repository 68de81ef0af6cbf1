// The usage screen, shown when the program is started without arguments.
#pragma once

#include "messages/messages.h"

void show_usage_screen(const Console& console);
