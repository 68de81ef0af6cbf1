// A random source for tests, which gives chosen words: with the words of
// two offsets, an encryption takes exactly those offsets.
#pragma once

#include <cstdint>
#include <vector>

#include "system/random_source.h"

// Gives the bytes of `words` in order, each word as four bytes, the lowest
// first (as draw_uniform reads them), and fails once they are used up.
RandomSource given_words(std::vector<std::uint32_t> words);
