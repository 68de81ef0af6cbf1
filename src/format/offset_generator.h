// Where in the key file encryption takes the body's key material: two
// offsets drawn uniformly from a random source.
#pragma once

#include <cstdint>
#include <optional>

#include "system/random_source.h"

// An offset is written in eight decimal digits, so none may exceed this.
inline constexpr std::uint32_t OFFSET_LIMIT = 99'999'999;

// A number from 0 to `bound`, each as likely as any other. It is made from
// a 32-bit word of `random` (four bytes, the first the lowest): a word below
// the largest multiple of bound + 1 that fits in 32 bits gives
// word % (bound + 1), any higher word is drawn again. So a word up to
// `bound` gives itself. Nothing when `random` fails.
std::optional<std::uint32_t> draw_uniform(const RandomSource& random, std::uint32_t bound);

struct BodyOffsets {
    std::uint32_t mix_offset;
    std::uint32_t wheel_offset;
};

// The offsets of one encryption with a key file of `key_length` bytes (at
// least 1376): mix_offset from 0 to key_length - 256, then wheel_offset from
// 0 to key_length - 1376, each by draw_uniform and at most OFFSET_LIMIT.
// Nothing when `random` fails.
std::optional<BodyOffsets> draw_body_offsets(const RandomSource& random, std::uint32_t key_length);
