// The cipher state as its fields are described: 12 tables of 256 bytes, four
// counters per wheel, the wheels back to back as in the wheel block, and the
// three state bytes. The engine keeps another shape (cipher_state.h); these
// conversions let tests and tools look at the state, and set one up, field by
// field.
#pragma once

#include <array>
#include <cstdint>

#include "cipher/cipher_state.h"
#include "cipher/key_material.h"

using SubstitutionTable = std::array<std::uint8_t, 256>;

struct CipherStateFields {
    std::uint8_t out_count;
    std::array<SubstitutionTable, TABLE_COUNT> tables;
    // Row k belongs to wheel k: [0] is its sample position, [1] to [3] its
    // taps, each in 0 to WHEEL_LENGTH[k] - 1.
    std::array<std::array<std::int16_t, COUNTERS_PER_WHEEL>, WHEEL_COUNT> positions;
    // Wheel k is wheels[WHEEL_OFFSET[k]] to wheels[WHEEL_OFFSET[k] + WHEEL_LENGTH[k] - 1].
    std::array<std::uint8_t, WHEEL_BLOCK_SIZE> wheels;
    std::uint8_t control;
    std::uint8_t repeat_mask;

    friend bool operator==(const CipherStateFields&, const CipherStateFields&) = default;
};

// The fields of `state`.
CipherStateFields describe_cipher_state(const CipherState& state);

// Makes `state` hold `fields`. Every counter must lie in 0 to
// its wheel's length (the length reads as 0) and each tap at its fixed
// distance from the sample position; false, with the state unchanged, when
// one does not. Table entries need not form permutations.
bool load_cipher_state(CipherState& state, const CipherStateFields& fields);
