// The echo of a run's parameters before its working mode starts.
#pragma once

#include "driver/run_parameters.h"
#include "messages/messages.h"

// Prints the parameters that `parameters.mode` (1, 2 or 3) works with; the
// authentication shows as one '*' per character, never as itself. Prints
// nothing for any other mode.
void echo_parameters(const RunParameters& parameters, const Console& console);
