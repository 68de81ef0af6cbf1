/*
 * Locates the bytes of the cipher's wheels in one shared area. A wheel occupies a window that
 * starts at its moving sample position, and wheel_byte turns a byte's fixed number into its place
 * there. copy_below repeats the window's end just under the sample.
 */
#include "cipher/cipher_state.h"

#include <cstring>
#include <numeric>

static_assert(std::accumulate(WHEEL_LENGTH.begin(), WHEEL_LENGTH.end(), std::size_t{0}) ==
              WHEEL_BLOCK_SIZE);
static_assert([] {
    for (std::size_t k = 1; k < WHEEL_COUNT; ++k) {
        if (WHEEL_OFFSET[k] != WHEEL_OFFSET[k - 1] + WHEEL_LENGTH[k - 1]) return false;
    }
    return WHEEL_OFFSET[0] == 0;
}());
// The positions, held in 16 bits, index the whole wheel area.
static_assert(WHEEL_AREA_SIZE < 0x8000);
// The copies below the sample position come from the wheel's own bytes.
static_assert(WHEEL_BELOW <= WHEEL_LENGTH[WHEEL_COUNT - 1]);

namespace {

std::size_t wheel_index(const CipherState& state, std::size_t k, std::size_t n)
{
    const std::size_t length = WHEEL_LENGTH[k];
    const std::size_t sample = state.sample_at[k];
    const std::size_t sample_byte = sample - wheel_start(k);
    // With length 10 and sample_byte 3, byte 3 is at the sample and byte 2 at sample + 9. Adding
    // length first keeps the unsigned difference from wrapping.
    return sample + (n + length - sample_byte) % length;
}

}  // namespace

std::uint8_t& wheel_byte(CipherState& state, std::size_t k, std::size_t n)
{
    return state.wheel_area[wheel_index(state, k, n)];
}

std::uint8_t wheel_byte(const CipherState& state, std::size_t k, std::size_t n)
{
    return state.wheel_area[wheel_index(state, k, n)];
}

// Writing through wheel_byte changes one place only, so these copies follow a change only when
// this runs again.
void copy_below(CipherState& state, std::size_t k)
{
    std::uint8_t* const sample = state.wheel_area.data() + state.sample_at[k];
    std::memcpy(sample - WHEEL_BELOW, sample - WHEEL_BELOW + WHEEL_LENGTH[k], WHEEL_BELOW);
}
