// The number rule of the -l switch and the l entry.
#pragma once

#include <cstdint>

// Skips leading white space, takes one optional sign and the decimal digits
// that follow, saturating at the limits of a signed 32-bit number, and
// returns those 32 bits as unsigned. No digits give 0.
std::uint32_t read_number(const char* text);
