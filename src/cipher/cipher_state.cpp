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
// The front copy is taken from the wheel's own bytes.
static_assert(WHEEL_FRONT <= WHEEL_LENGTH[WHEEL_COUNT - 1]);

CipherState cipher_state{};

void refresh_front_copy(CipherState& state, std::size_t k)
{
    std::uint8_t* const wheel = state.wheel_area.data() + wheel_start(k);
    std::memcpy(wheel - WHEEL_FRONT, wheel + WHEEL_LENGTH[k] - WHEEL_FRONT, WHEEL_FRONT);
}
