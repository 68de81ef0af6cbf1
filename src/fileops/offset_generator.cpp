/*
 * Turns a count of seconds into two key file offsets through one generator passed by reference.
 * Each draw moves the shared state, so the number and order of draws decide the result; changing
 * either gives other offsets for the same second.
 */
#include "fileops/offset_generator.h"

#include <algorithm>

#include "cipher/key_material.h"

OffsetGenerator seeded_generator(std::uint16_t seed)
{
    return OffsetGenerator{seed};
}

std::uint32_t next_draw(OffsetGenerator& generator)
{
    generator.state = generator.state * 1103515245U + 12345U;
    return (generator.state >> 16) & 0x7FFF;
}

std::uint32_t pick_offset(OffsetGenerator& generator, std::uint32_t bound)
{
    constexpr std::uint32_t modulus = 1200;
    const std::uint32_t r1 = next_draw(generator);
    const std::uint32_t r2 = next_draw(generator);
    const std::uint32_t product = (r1 % modulus) * (r2 % modulus);
    // The offsets of existing crypted files were drawn through this 16-bit
    // signed step, so it stays although it skews the distribution.
    const auto low = static_cast<std::int16_t>(product & 0xFFFF);
    // Factors 200 and 200 make 40000, which is -25536 as a signed 16-bit number and 4294941760
    // once widened; with bound 1744 the result is 1680.
    const auto p = static_cast<std::uint32_t>(static_cast<std::int32_t>(low));
    // Tested after the draws, so a zero bound still moves the generator on by two, and before the
    // remainder, which would divide by zero.
    if (bound == 0) {
        return 0;
    }
    return p > bound ? p % bound : p;
}

BodyOffsets draw_body_offsets(std::int64_t clock_seconds, std::uint32_t key_length)
{
    constexpr int discarded_before_mix = 177;
    constexpr int discarded_before_wheel = 33;
    OffsetGenerator generator = seeded_generator(static_cast<std::uint16_t>(clock_seconds & 0xFFFF));
    for (int i = 0; i < discarded_before_mix; ++i) {
        next_draw(generator);
    }
    BodyOffsets offsets{};
    offsets.mix_offset =
        pick_offset(generator, std::min<std::uint32_t>(key_length - MIX_BLOCK_SIZE, OFFSET_LIMIT));
    for (int i = 0; i < discarded_before_wheel; ++i) {
        next_draw(generator);
    }
    offsets.wheel_offset =
        pick_offset(generator, std::min<std::uint32_t>(key_length - WHEEL_BLOCK_SIZE, OFFSET_LIMIT));
    return offsets;
}
