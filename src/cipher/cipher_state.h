// A cipher state: the substitution tables, the wheels with their positions
// and the three state bytes. Only the cipher engine writes it; cipher_init
// replaces it completely. A working mode holds its states as Cipher values
// (cipher.h). Its shape serves the generator's speed
// (see keystream.cpp); cipher_state_fields.h describes it field by field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "cipher/key_material.h"

inline constexpr std::size_t TABLE_COUNT = 12;
inline constexpr std::size_t WHEEL_COUNT = 8;
inline constexpr std::size_t COUNTERS_PER_WHEEL = 4;

// The wheel lengths (primes, WHEEL_BLOCK_SIZE bytes in all) and where each wheel starts
// in the wheel block.
inline constexpr std::array<std::size_t, WHEEL_COUNT> WHEEL_LENGTH = {251, 229, 199, 181,
                                                                      163, 139, 113, 101};
inline constexpr std::array<std::size_t, WHEEL_COUNT> WHEEL_OFFSET = {0,    251,  480,  679,
                                                                      860, 1023, 1162, 1275};

// Each wheel lies in a region of its own, WHEEL_BELOW + 2 L bytes long.
// Byte n of wheel k belongs at wheel_start(k) + n and, as well, L further
// on: the generator keeps the L bytes from the sample position upwards as
// the wheel, and copies of the WHEEL_BELOW bytes below the sample position
// (see keystream.cpp). Between calls of the generator the sample position
// lies in wheel_start(k) to wheel_start(k) + L - 1.
inline constexpr std::size_t WHEEL_BELOW = 48;

// Room in front of wheel 0's region: the generator reads the staging rows up
// to 15 bytes below a region, where they must hold zeros
// (STAGED_READ_BELOW_REGION in keystream.cpp).
inline constexpr std::size_t WHEEL_AREA_LEAD = 16;

inline constexpr std::array<std::size_t, WHEEL_COUNT> WHEEL_REGION = [] {
    std::array<std::size_t, WHEEL_COUNT> region{};
    std::size_t at = WHEEL_AREA_LEAD;
    for (std::size_t k = 0; k < WHEEL_COUNT; ++k) {
        region[k] = at;
        at += WHEEL_BELOW + 2 * WHEEL_LENGTH[k];
    }
    return region;
}();
inline constexpr std::size_t WHEEL_AREA_SIZE =
    WHEEL_REGION[WHEEL_COUNT - 1] + WHEEL_BELOW + 2 * WHEEL_LENGTH[WHEEL_COUNT - 1];

constexpr std::size_t wheel_start(std::size_t k)
{
    return WHEEL_REGION[k] + WHEEL_BELOW;
}

// A table entry holds its byte value twice, in bits 0-7 and 8-15, so that the
// generator combines it with both bytes of a wheel's 16-bit read at once; and
// in 32 bits, though 16-bit entries were no slower within the noise of the
// runs (docs/performance.md).
using WideTable = std::array<std::uint32_t, 256>;

constexpr std::uint32_t table_entry(std::uint8_t value)
{
    return value * 0x0101U;
}

struct alignas(16) CipherState {
    // Per wheel, where its sample position lies in wheel_area. Its three taps
    // lie at the fixed distances TAP_DISTANCE (start_values.h) ahead of it,
    // modulo the wheel length.
    std::array<std::uint16_t, WHEEL_COUNT> sample_at;
    std::array<WideTable, TABLE_COUNT> tables;
    alignas(16) std::array<std::uint8_t, WHEEL_AREA_SIZE> wheel_area;
    // Tap changes waiting to be applied, laid out like wheel_area; zero
    // between calls of the generator.
    alignas(16) std::array<std::uint8_t, WHEEL_AREA_SIZE> staged;
    // Output bytes modulo 256, those drawn inside cipher_init included.
    std::uint8_t out_count;
    // Steers the next call: which wheel's sample feeds which stage.
    std::uint8_t control;
    // Bit k set: wheel k steps twice at the next call.
    std::uint8_t repeat_mask;
};

// Where byte n of wheel k lies, between calls of the generator.
std::uint8_t& wheel_byte(CipherState& state, std::size_t k, std::size_t n);
std::uint8_t wheel_byte(const CipherState& state, std::size_t k, std::size_t n);

// Copies the WHEEL_BELOW bytes below wheel k's sample position from their
// places L further on.
void copy_below(CipherState& state, std::size_t k);
