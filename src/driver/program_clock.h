// The clock of a program's progress line, chosen when the program is
// linked: the steady clock in the editions (program_clock.cpp); in their
// test builds (given_clock.cpp), which are never installed, one that moves
// by a step given in the environment, so that tests see progress lines
// without waiting for them.
#pragma once

#include "driver/progress_line.h"

ProgressClock program_clock();
