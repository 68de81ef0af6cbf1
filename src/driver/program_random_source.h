// The random source of a program's encryption, chosen when the program is
// linked: the system's in the editions (program_random_source.cpp), offsets
// from the environment in their test builds (given_offsets_source.cpp),
// which are never installed.
#pragma once

#include "system/random_source.h"

RandomSource program_random_source();
