// The one cipher state: the substitution tables, the wheels with their
// counters and the three state bytes. Only the cipher engine writes it;
// cipher_init replaces it completely.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "cipher/key_material.h"

inline constexpr std::size_t TABLE_COUNT = 12;
inline constexpr std::size_t WHEEL_COUNT = 8;
inline constexpr std::size_t COUNTERS_PER_WHEEL = 4;

// The wheel lengths (primes, WHEEL_BLOCK_SIZE bytes in all) and where each wheel starts
// in the wheel block; the wheels lie back to back in the same layout.
inline constexpr std::array<std::size_t, WHEEL_COUNT> WHEEL_LENGTH = {251, 229, 199, 181,
                                                                      163, 139, 113, 101};
inline constexpr std::array<std::size_t, WHEEL_COUNT> WHEEL_OFFSET = {0,    251,  480,  679,
                                                                      860, 1023, 1162, 1275};

using SubstitutionTable = std::array<std::uint8_t, 256>;

struct CipherState {
    // Output bytes modulo 256, those drawn inside cipher_init included.
    std::uint8_t out_count;
    std::array<SubstitutionTable, TABLE_COUNT> tables;
    // Row k belongs to wheel k: [0] is its sample position, [1] to [3] its
    // taps. Each lies in 0 to WHEEL_LENGTH[k] - 1, the four of one wheel
    // pairwise different; they step together, so their distances never change.
    std::array<std::array<std::int16_t, COUNTERS_PER_WHEEL>, WHEEL_COUNT> positions;
    // Wheel k is wheels[WHEEL_OFFSET[k]] to wheels[WHEEL_OFFSET[k] + WHEEL_LENGTH[k] - 1].
    std::array<std::uint8_t, WHEEL_BLOCK_SIZE> wheels;
    // Steers the next call: which wheel's sample feeds which stage.
    std::uint8_t control;
    // Bit k set: wheel k steps twice at the next call.
    std::uint8_t repeat_mask;

    friend bool operator==(const CipherState&, const CipherState&) = default;
};

extern CipherState cipher_state;
