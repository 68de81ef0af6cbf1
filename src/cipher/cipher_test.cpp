#include "cipher/cipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "testing/wipe_recorder_testing.h"

namespace {

TEST(Cipher, WipesItsWholeStateWhenItEnds)
{
    MixBlock mix;
    WheelBlock wheel;
    mix.fill(0x3C);
    wheel.fill(0xC3);
    std::vector<std::uint8_t> held(sizeof(CipherState));
    WipeRecorder recorder;
    {
        Cipher cipher(mix, wheel);
        cipher.next_byte();
        std::memcpy(held.data(), &cipher.state(), sizeof(CipherState));
        ASSERT_FALSE(all_zero(held));
    }
    // The one region wiped is the state, as it was at its end.
    ASSERT_EQ(recorder.regions().size(), 1U);
    EXPECT_EQ(recorder.regions()[0], held);
}

}  // namespace
