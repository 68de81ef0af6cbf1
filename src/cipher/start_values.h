// The values cipher_init gives the counters and the three state bytes before
// the warm-up.
//
// They belong to the on-disk format: every keystream, and so every key file
// and every crypted file, depends on each of them. A build with any other
// value cannot read what this one wrote.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "cipher/cipher_state.h"

// Row k: the sample position and the three taps of wheel k. The four of one
// wheel are pairwise different modulo its length; a value equal to the length
// reads and steps exactly like 0.
inline constexpr std::array<std::array<std::int16_t, COUNTERS_PER_WHEEL>, WHEEL_COUNT>
    COUNTER_START = {{
        {251, 125, 83, 50},
        {0, 114, 76, 46},
        {199, 99, 66, 41},
        {0, 90, 60, 39},
        {163, 81, 54, 36},
        {0, 69, 46, 32},
        {113, 56, 37, 28},
        {0, 50, 33, 27},
    }};

// How far each tap lies ahead of its wheel's sample position, modulo the
// wheel length. The four counters of a wheel step together, so these never
// change; the generator keeps one position per wheel and these distances.
inline constexpr std::array<std::array<std::size_t, COUNTERS_PER_WHEEL>, WHEEL_COUNT> TAP_DISTANCE =
    [] {
        std::array<std::array<std::size_t, COUNTERS_PER_WHEEL>, WHEEL_COUNT> distance{};
        for (std::size_t k = 0; k < WHEEL_COUNT; ++k) {
            const int length = static_cast<int>(WHEEL_LENGTH[k]);
            for (std::size_t j = 0; j < COUNTERS_PER_WHEEL; ++j) {
                distance[k][j] = static_cast<std::size_t>(
                    ((COUNTER_START[k][j] - COUNTER_START[k][0]) % length + length) % length);
            }
        }
        return distance;
    }();

inline constexpr std::uint8_t REPEAT_MASK_START = 0x5A;
inline constexpr std::uint8_t CONTROL_START = 0xC3;
inline constexpr std::uint8_t OUT_COUNT_START = 0x17;
