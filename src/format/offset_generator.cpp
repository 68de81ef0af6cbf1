/*
 * Draws evenly spread numbers by refusing the surplus words at the top of the 32-bit range, and
 * makes the two offsets from them. The mix offset is drawn before the wheel offset, so a given
 * sequence of words always yields the same pair, and a failed draw yields no pair at all.
 */
#include "format/offset_generator.h"

#include <algorithm>
#include <array>

#include "cipher/key_material.h"

std::optional<std::uint32_t> draw_uniform(const RandomSource& random, std::uint32_t bound)
{
    // These need 64 bits: for a bound of 0xFFFFFFFF `count` is 2^32, which would be 0 in 32 bits
    // and then a divisor.
    constexpr std::uint64_t words = std::uint64_t{1} << 32;
    const std::uint64_t count = std::uint64_t{bound} + 1;
    // Below this limit every result comes from the same number of words;
    // taking the words above it too would favour the low results.
    const std::uint64_t limit = words - words % count;
    for (;;) {
        std::array<std::uint8_t, 4> bytes{};
        if (!random(bytes)) {
            return std::nullopt;
        }
        const std::uint64_t word = bytes[0] | std::uint64_t{bytes[1]} << 8 | std::uint64_t{bytes[2]} << 16 |
                                   std::uint64_t{bytes[3]} << 24;
        if (word < limit) {
            return static_cast<std::uint32_t>(word % count);
        }
    }
}

std::optional<BodyOffsets> draw_body_offsets(const RandomSource& random, std::uint32_t key_length)
{
    // The subtraction is unsigned, so it relies on the least key length: 1376 gives bounds of 1120
    // and 0, while a shorter length would wrap round to a huge bound.
    const auto mix = draw_uniform(random, std::min<std::uint32_t>(key_length - MIX_BLOCK_SIZE, OFFSET_LIMIT));
    if (!mix) {
        return std::nullopt;
    }
    const auto wheel =
        draw_uniform(random, std::min<std::uint32_t>(key_length - WHEEL_BLOCK_SIZE, OFFSET_LIMIT));
    if (!wheel) {
        return std::nullopt;
    }
    return BodyOffsets{*mix, *wheel};
}
