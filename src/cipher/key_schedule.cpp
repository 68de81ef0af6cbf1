#include "cipher/key_schedule.h"

#include <algorithm>
#include <array>
#include <utility>

#include "cipher/cipher_state.h"
#include "cipher/fixed_permutation.h"
#include "cipher/key_schedule_steps.h"
#include "cipher/keystream.h"
#include "cipher/start_values.h"

namespace {

// The key schedule, rules K1 to K8 of docs/cipher.md with their parts F, R,
// W and X, cited below by number.

// Mixing leaves only bytes from here to 255 of the wheel block combined with
// the mix block (see cipher_init).
constexpr std::size_t MIXED_FROM = 96;

constexpr std::size_t SEED_SPACING = 100;
constexpr int WARM_UP_PASSES = 4;
constexpr std::size_t WARM_UP_DISCARDED = 256;

// X: 256 exchanges of the running index i with the running index j passed
// through fixed_permutation. Both strides are odd, so i and j each visit
// every value once.
void exchange_run(WideTable& table, std::uint8_t i, std::uint8_t i_stride,
                  std::uint8_t j, std::uint8_t j_stride)
{
    for (int n = 0; n < 256; ++n) {
        std::swap(table[i], table[fixed_permutation[j]]);
        i = static_cast<std::uint8_t>(i + i_stride);
        j = static_cast<std::uint8_t>(j + j_stride);
    }
}

constexpr std::uint8_t odd(unsigned value)
{
    return static_cast<std::uint8_t>(value | 1U);
}

}  // namespace

// F1 to F3.
void table_fill(CipherState& state, std::size_t k, std::uint8_t seed)
{
    WideTable& table = state.tables[k];
    std::uint8_t pos = seed;
    const std::uint8_t stride = odd(seed + 1U);
    for (std::size_t n = 0; n < table.size(); ++n) {
        table[pos] = table_entry(static_cast<std::uint8_t>(~fixed_permutation[n]));
        pos = static_cast<std::uint8_t>(pos + stride);
    }
    exchange_run(table, static_cast<std::uint8_t>(seed + 2U), odd(seed + 3U),
                 static_cast<std::uint8_t>(seed + 4U), odd(seed + 5U));
}

void table_reshuffle(CipherState& state, std::size_t k)
{
    // R1: drawn in this order: i, i-stride, j, j-stride; R2 and R3 below.
    std::array<std::uint8_t, 4> drawn;
    cipher_next_bytes(state, drawn);
    exchange_run(state.tables[k], drawn[0], odd(drawn[1]), drawn[2], odd(drawn[3]));
}

// K3 and K7.
void load_wheels(CipherState& state, const WheelBlock& block)
{
    // Also clears the staging rows, which the generator expects to be zero
    // whatever the state held before.
    state.staged.fill(0);
    for (std::size_t k = 0; k < WHEEL_COUNT; ++k) {
        for (std::size_t n = 0; n < WHEEL_LENGTH[k]; ++n) {
            wheel_byte(state, k, n) = block[WHEEL_OFFSET[k] + n];
        }
        copy_below(state, k);
    }
}

// W.
void warm_up(CipherState& state)
{
    for (int pass = 0; pass < WARM_UP_PASSES; ++pass) {
        std::array<std::uint8_t, WARM_UP_DISCARDED> discarded;
        cipher_next_bytes(state, discarded);
        for (std::size_t k = 0; k < TABLE_COUNT; ++k) table_reshuffle(state, k);
    }
}

void cipher_init(CipherState& state, const MixBlock& mix, WheelBlock& wheel)
{
    // K1. The format's mixing pass runs i from 0 to 1375 over B[i mod 256]
    // ^= M[i mod 256]: bytes 0 to 95 are combined six times and so come back
    // unchanged, bytes 96 to 255 five times, i.e. once.
    for (std::size_t n = MIXED_FROM; n < MIX_BLOCK_SIZE; ++n) wheel[n] ^= mix[n];

    // K2.
    for (std::size_t k = 0; k < TABLE_COUNT; ++k) table_fill(state, k, wheel[SEED_SPACING * k]);

    // K4 and K3. The positions come before the wheels, which are placed
    // from the sample position on. The state keeps the sample position of
    // each wheel, its taps lie at TAP_DISTANCE. A start value equal to the
    // wheel length reads as index 0 and steps to length - 1, exactly like 0;
    // the generator relies on positions below the length.
    for (std::size_t k = 0; k < WHEEL_COUNT; ++k) {
        state.sample_at[k] = static_cast<std::uint16_t>(
            wheel_start(k) + static_cast<std::size_t>(COUNTER_START[k][0]) % WHEEL_LENGTH[k]);
    }
    load_wheels(state, wheel);
    state.repeat_mask = REPEAT_MASK_START;
    state.control = CONTROL_START;
    state.out_count = OUT_COUNT_START;

    warm_up(state);                   // K5
    cipher_next_bytes(state, wheel);  // K6
    load_wheels(state, wheel);        // K7
    warm_up(state);                   // K8
}
