// The fast engine against the plain reference implementation: same keystream
// and same state, over many keys and long runs, and for every control value.
#include <gtest/gtest.h>

#include <cstdint>

#include "cipher/cipher_state.h"
#include "cipher/cipher_state_fields.h"
#include "cipher/cipher_test_support.h"
#include "cipher/key_schedule.h"
#include "cipher/keystream.h"
#include "cipher/reference_cipher_test_support.h"

namespace {

TEST(Differential, InitAndLongKeystreamMatchReference)
{
    for (std::uint32_t seed = 1000; seed < 1048; ++seed) {
        KeyMaterial fast = random_key(seed);
        KeyMaterial plain = fast;
        ReferenceCipher reference;
        cipher_init(fast.mix, fast.wheel);
        reference_init(reference, plain.mix, plain.wheel);
        ASSERT_EQ(reference.draws, 3808U);
        ASSERT_EQ(fast.wheel, plain.wheel) << "key " << seed;
        ASSERT_EQ(state_difference(reference, describe_cipher_state()), "") << "after init, key " << seed;
        for (int n = 0; n < 16384; ++n) {
            ASSERT_EQ(cipher_next_byte(), reference_next_byte(reference)) << "key " << seed << " byte " << n;
        }
        ASSERT_EQ(state_difference(reference, describe_cipher_state()), "") << "key " << seed;
    }
}

// Before every call both engines are given the same forced control and
// repeat mask, so each of the 256 orders meets masks 0, 255 and one from the
// keystream.
TEST(Differential, EveryControlValueWithEdgeMasksMatchesReference)
{
    for (std::uint32_t seed : {2000U, 2001U, 2002U}) {
        KeyMaterial key = random_key(seed);
        cipher_init(key.mix, key.wheel);
        for (int control = 0; control < 256; ++control) {
            for (int mask : {0x00, 0xFF, -1}) {
                cipher_state.control = static_cast<std::uint8_t>(control);
                if (mask >= 0) cipher_state.repeat_mask = static_cast<std::uint8_t>(mask);
                ReferenceCipher reference = reference_copy_of(describe_cipher_state());
                ASSERT_EQ(cipher_next_byte(), reference_next_byte(reference))
                    << "control " << control << " mask " << mask;
                ASSERT_EQ(state_difference(reference, describe_cipher_state()), "")
                    << "control " << control << " mask " << mask;
            }
        }
    }
}

// Long runs from forced extreme values, after which the keystream steers
// itself again.
TEST(Differential, RunsFromExtremeControlAndMaskMatchReference)
{
    for (int control : {0x00, 0xFF}) {
        for (int mask : {0x00, 0xFF}) {
            KeyMaterial key = random_key(static_cast<std::uint32_t>(3000 + control + mask));
            cipher_init(key.mix, key.wheel);
            cipher_state.control = static_cast<std::uint8_t>(control);
            cipher_state.repeat_mask = static_cast<std::uint8_t>(mask);
            ReferenceCipher reference = reference_copy_of(describe_cipher_state());
            for (int n = 0; n < 4096; ++n) {
                ASSERT_EQ(cipher_next_byte(), reference_next_byte(reference))
                    << "control " << control << " mask " << mask << " byte " << n;
            }
            ASSERT_EQ(state_difference(reference, describe_cipher_state()), "");
        }
    }
}

}  // namespace
