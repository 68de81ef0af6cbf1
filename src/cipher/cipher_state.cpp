#include "cipher/cipher_state.h"

#include <numeric>

static_assert(std::accumulate(WHEEL_LENGTH.begin(), WHEEL_LENGTH.end(), std::size_t{0}) ==
              WHEEL_BLOCK_SIZE);
static_assert([] {
    for (std::size_t k = 1; k < WHEEL_COUNT; ++k) {
        if (WHEEL_OFFSET[k] != WHEEL_OFFSET[k - 1] + WHEEL_LENGTH[k - 1]) return false;
    }
    return WHEEL_OFFSET[0] == 0;
}());

CipherState cipher_state{};
