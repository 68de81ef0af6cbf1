// Spreading the authentication over a block of key material, mixed with a
// cipher's keystream.
#pragma once

#include <cstdint>
#include <span>

#include "cipher/cipher.h"

// Fills `block` from the authentication (its bytes before the terminating
// zero, at most 255 of them, taken as they are) and exactly block.size()
// bytes of keystream from `cipher`. Positions the expansion never
// reaches keep what they held. An empty authentication draws nothing and
// changes nothing.
void expand_authentication(const char* authentication, std::span<std::uint8_t> block, Cipher& cipher);

// The expansion with its keystream source as a parameter: `draw(position)`
// yields the keystream byte that goes to `position`. Returns the step
// counter's final value.
//
// E1 to E3 of docs/format.md. Every step advances the counter t; while t is
// below the block's size S a step draws a byte k and sets block[position] =
// k ^ source. The copy phase takes the authentication's bytes to positions 0
// to L - 1; then rounds run until t has reached S after a whole round, each
// round doubling what stands before position L * m to the positions after
// it, for m = 1, 2, 4, 8, its sources read from the block as they stand at
// the moment of the step.
template <class Draw>
std::uint32_t expand_authentication_with(std::span<const std::uint8_t> authentication,
                                         std::span<std::uint8_t> block, Draw&& draw)
{
    const auto size = static_cast<std::uint32_t>(block.size());
    const auto length = static_cast<std::uint32_t>(authentication.size());
    std::uint32_t t = 0;
    if (length == 0) {
        return t;  // no round could ever advance the counter
    }
    for (std::uint32_t i = 0; i < length; ++i, ++t) {
        if (t < size) {
            block[i] = static_cast<std::uint8_t>(draw(i) ^ authentication[i]);
        }
    }
    do {
        for (std::uint32_t m = 1; m <= 8; m *= 2) {
            const std::uint32_t span = length * m;
            for (std::uint32_t i = 0; i < span; ++i, ++t) {
                // Past S a step only counts: its source may lie outside the block.
                if (t < size) {
                    block[span + i] = static_cast<std::uint8_t>(draw(span + i) ^ block[i]);
                }
            }
        }
    } while (t < size);
    return t;
}
