// The keystream generator: one byte of keystream per call from the one
// cipher state. cipher_init must have run first.
#pragma once

#include <cstdint>

std::uint8_t cipher_next_byte();
