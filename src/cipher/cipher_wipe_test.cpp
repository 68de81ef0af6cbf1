/*
 * Checks that the state is all zero after a direct cipher_wipe and after a CipherWipedOnExit
 * leaves its scope, each time starting from a fresh cipher_init.
 */
#include "cipher/cipher_wipe.h"

#include <gtest/gtest.h>

#include "cipher/key_material.h"
#include "cipher/key_schedule.h"
#include "testing/wipe_recorder_testing.h"

namespace {

TEST(CipherWipe, LeavesEveryByteOfTheStateZero)
{
    MixBlock mix;
    WheelBlock wheel;
    mix.fill(0x3C);
    wheel.fill(0xC3);
    cipher_init(mix, wheel);
    // Shows that the check can fail.
    ASSERT_FALSE(cipher_state_is_wiped());
    cipher_wipe();
    EXPECT_TRUE(cipher_state_is_wiped());

    cipher_init(mix, wheel);
    {
        const CipherWipedOnExit wiped;
    }
    EXPECT_TRUE(cipher_state_is_wiped());
}

}  // namespace
