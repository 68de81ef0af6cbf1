// The fast engine against the plain reference implementation: same keystream
// and same state, over many keys and long runs, and for every control value.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cipher/cipher.h"
#include "cipher/cipher_state_fields.h"
#include "cipher/key_schedule.h"
#include "cipher/keystream.h"
#include "cipher/start_values.h"
#include "testing/cipher_test_support.h"
#include "testing/reference_cipher_test_support.h"

namespace {

TEST(Differential, InitAndLongKeystreamMatchReference)
{
    CipherState cipher{};
    for (std::uint32_t seed = 1000; seed < 1048; ++seed) {
        KeyMaterial fast = random_key(seed);
        KeyMaterial plain = fast;
        ReferenceCipher reference;
        cipher_init(cipher, fast.mix, fast.wheel);
        reference_init(reference, plain.mix, plain.wheel);
        ASSERT_EQ(reference.draws, 3808U);
        ASSERT_EQ(fast.wheel, plain.wheel) << "key " << seed;
        ASSERT_EQ(state_difference(reference, describe_cipher_state(cipher)), "") << "after init, key " << seed;
        for (int n = 0; n < 16384; ++n) {
            ASSERT_EQ(cipher_next_byte(cipher), reference_next_byte(reference)) << "key " << seed << " byte " << n;
        }
        ASSERT_EQ(state_difference(reference, describe_cipher_state(cipher)), "") << "key " << seed;
    }
}

// Before every call both engines are given the same forced control and
// repeat mask, so each of the 256 orders meets masks 0, 255 and one from the
// keystream.
TEST(Differential, EveryControlValueWithEdgeMasksMatchesReference)
{
    CipherState cipher{};
    for (std::uint32_t seed : {2000U, 2001U, 2002U}) {
        KeyMaterial key = random_key(seed);
        cipher_init(cipher, key.mix, key.wheel);
        for (int control = 0; control < 256; ++control) {
            for (int mask : {0x00, 0xFF, -1}) {
                cipher.control = static_cast<std::uint8_t>(control);
                if (mask >= 0) cipher.repeat_mask = static_cast<std::uint8_t>(mask);
                ReferenceCipher reference = reference_copy_of(describe_cipher_state(cipher));
                ASSERT_EQ(cipher_next_byte(cipher), reference_next_byte(reference))
                    << "control " << control << " mask " << mask;
                ASSERT_EQ(state_difference(reference, describe_cipher_state(cipher)), "")
                    << "control " << control << " mask " << mask;
            }
        }
    }
}

// Long runs from forced extreme values, after which the keystream steers
// itself again.
TEST(Differential, RunsFromExtremeControlAndMaskMatchReference)
{
    CipherState cipher{};
    for (int control : {0x00, 0xFF}) {
        for (int mask : {0x00, 0xFF}) {
            KeyMaterial key = random_key(static_cast<std::uint32_t>(3000 + control + mask));
            cipher_init(cipher, key.mix, key.wheel);
            cipher.control = static_cast<std::uint8_t>(control);
            cipher.repeat_mask = static_cast<std::uint8_t>(mask);
            ReferenceCipher reference = reference_copy_of(describe_cipher_state(cipher));
            for (int n = 0; n < 4096; ++n) {
                ASSERT_EQ(cipher_next_byte(cipher), reference_next_byte(reference))
                    << "control " << control << " mask " << mask << " byte " << n;
            }
            ASSERT_EQ(state_difference(reference, describe_cipher_state(cipher)), "");
        }
    }
}

// The block forms against the reference, in blocks of every size that
// matters to a batched generator (around a batch, around the vector widths,
// up to the 64 KiB chunks of the working modes), each followed by single
// bytes, so that every mix of the forms meets every batch boundary.
TEST(Differential, BlocksOfEverySizeMixedWithSingleBytesMatchReference)
{
    CipherState cipher{};
    const std::size_t sizes[] = {1, 2, 3, 7, 8, 15, 16, 17, 23, 24, 25, 26, 47, 48, 49,
                                 50, 97, 255, 1000, 4095, 4096, 65536};
    for (std::uint32_t seed : {4000U, 4001U, 4002U, 4003U}) {
        KeyMaterial fast = random_key(seed);
        KeyMaterial plain = fast;
        ReferenceCipher reference;
        cipher_init(cipher, fast.mix, fast.wheel);
        reference_init(reference, plain.mix, plain.wheel);
        std::uint64_t drawn = 0;
        for (std::size_t round = 0; round < 2; ++round) {
            for (std::size_t size : sizes) {
                // Distinct bytes to combine with, so that a byte combined at
                // the wrong place shows.
                const auto filler = [&](std::size_t n) { return static_cast<std::uint8_t>(n * 37 + size); };
                std::vector<std::uint8_t> block(size);
                for (std::size_t n = 0; n < size; ++n) block[n] = filler(n);
                if ((size + round) % 2 == 0) {
                    cipher_next_bytes(cipher, block);
                } else {
                    cipher_xor_bytes(cipher, block);
                    for (std::size_t n = 0; n < size; ++n) block[n] ^= filler(n);
                }
                for (std::size_t n = 0; n < size; ++n) {
                    ASSERT_EQ(block[n], reference_next_byte(reference))
                        << "key " << seed << " block of " << size << " byte " << n << " at " << drawn;
                }
                drawn += size;
                for (std::size_t single = 0; single < (size % 3) + 1; ++single) {
                    ASSERT_EQ(cipher_next_byte(cipher), reference_next_byte(reference))
                        << "key " << seed << " single byte after a block of " << size;
                    ++drawn;
                }
                ASSERT_EQ(state_difference(reference, describe_cipher_state(cipher)), "")
                    << "key " << seed << " after a block of " << size;
            }
        }
    }
}

// Key-file generation initialises three times with the same two buffers,
// each time from what the one before left, with blocks drawn in between.
TEST(Differential, EveryInitOfARunMatchesReference)
{
    CipherState cipher{};
    KeyMaterial fast = random_key(5000);
    KeyMaterial plain = fast;
    ReferenceCipher reference;
    for (int init = 0; init < 3; ++init) {
        cipher_init(cipher, fast.mix, fast.wheel);
        reference_init(reference, plain.mix, plain.wheel);
        ASSERT_EQ(fast.wheel, plain.wheel) << "init " << init;
        ASSERT_EQ(state_difference(reference, describe_cipher_state(cipher)), "") << "init " << init;
        std::array<std::uint8_t, 3000> block;
        cipher_next_bytes(cipher, block);
        for (std::size_t n = 0; n < block.size(); ++n) {
            ASSERT_EQ(block[n], reference_next_byte(reference)) << "init " << init << " byte " << n;
        }
        for (std::size_t n = 0; n < fast.mix.size(); ++n) {
            fast.mix[n] = plain.mix[n] = static_cast<std::uint8_t>(fast.mix[n] + block[n]);
        }
    }
}

// Table 8 all 0xFF makes every repeat mask 0xFF (and every control 0xFF),
// so every wheel steps twice at every call: its sample position then comes
// back to a place its taps wrote sooner than under any other mask. A
// generator that read a tap change still waiting to be applied would part
// from the reference here first, most likely at wheel 7 (length 101, farthest
// tap 50 ahead). Exchanges inside table 8 keep it all 0xFF.
TEST(Differential, EveryWheelSteppingTwiceAtEveryCallMatchesReference)
{
    CipherState cipher{};
    for (std::uint32_t seed : {6000U, 6001U}) {
        KeyMaterial key = random_key(seed);
        cipher_init(cipher, key.mix, key.wheel);
        CipherStateFields state = describe_cipher_state(cipher);
        state.tables[8].fill(0xFF);
        state.repeat_mask = 0xFF;
        ASSERT_TRUE(load_cipher_state(cipher, state));
        ReferenceCipher reference = reference_copy_of(state);
        std::vector<std::uint8_t> block(1 << 16);
        cipher_next_bytes(cipher, block);
        for (std::size_t n = 0; n < block.size(); ++n) {
            ASSERT_EQ(block[n], reference_next_byte(reference)) << "key " << seed << " byte " << n;
        }
        ASSERT_EQ(describe_cipher_state(cipher).repeat_mask, 0xFF);
        ASSERT_EQ(state_difference(reference, describe_cipher_state(cipher)), "") << "key " << seed;
    }
}

// The conversion to the described fields and back keeps every byte, and
// refuses positions whose taps are not at their fixed distances (the
// generator keeps one position per wheel).
TEST(CipherStateFields, LoadOfDescribedStateGivesTheSameKeystream)
{
    CipherState cipher{};
    KeyMaterial key = random_key(7000);
    cipher_init(cipher, key.mix, key.wheel);
    std::array<std::uint8_t, 100> skipped;
    cipher_next_bytes(cipher, skipped);
    const CipherStateFields state = describe_cipher_state(cipher);
    std::array<std::uint8_t, 5000> first;
    cipher_next_bytes(cipher, first);
    ASSERT_TRUE(load_cipher_state(cipher, state));
    EXPECT_EQ(describe_cipher_state(cipher), state);
    std::array<std::uint8_t, 5000> again;
    cipher_next_bytes(cipher, again);
    EXPECT_EQ(first, again);

    const CipherStateFields before = describe_cipher_state(cipher);
    CipherStateFields moved_tap = state;
    moved_tap.positions[7][3] = static_cast<std::int16_t>((moved_tap.positions[7][3] + 1) % 101);
    EXPECT_FALSE(load_cipher_state(cipher, moved_tap));
    CipherStateFields negative = state;
    negative.positions[0] = {-1, 124, 82, 49};
    EXPECT_FALSE(load_cipher_state(cipher, negative));
    EXPECT_EQ(describe_cipher_state(cipher), before) << "a refused load changes nothing";
}

}  // namespace
