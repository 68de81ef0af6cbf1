/*
 * Checks the key schedule through what it leaves behind: the described state, the rewritten wheel
 * block and the keystream that follows. Several tests run cipher_init on two inputs and compare
 * the results; as the call rewrites the wheel block, each run gets its own copy of the key. The
 * table fill is tested by itself, and the last test runs only the reference cipher, to support a
 * reduction that cipher_init makes.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <cstring>
#include <random>
#include <string>

#include "cipher/cipher.h"
#include "cipher/cipher_state_fields.h"
#include "cipher/key_schedule.h"
#include "cipher/key_schedule_steps.h"
#include "cipher/keystream.h"
#include "cipher/start_values.h"
#include "testing/cipher_test_support.h"
#include "testing/reference_cipher_test_support.h"

namespace {

// Runs cipher_init on `key` (its wheel block is rewritten) and returns the
// state it left.
CipherStateFields state_after_init(KeyMaterial& key)
{
    CipherState cipher{};
    cipher_init(cipher, key.mix, key.wheel);
    return describe_cipher_state(cipher);
}

// 3808 draws leave out_count 3808 mod 256 = 224 above its start.
TEST(CipherInit, LeavesOutCount224AboveItsStart)
{
    // The draws are two warm-ups of 1216 bytes and the 1376 regenerated wheel bytes: 2432 + 1376 =
    // 3808. The cast in the check wraps the sum as the counter itself does.
    CipherState cipher{};
    for (std::uint32_t seed : {1U, 2U, 3U}) {
        KeyMaterial key = random_key(seed);
        cipher_init(cipher, key.mix, key.wheel);
        EXPECT_EQ(cipher.out_count, static_cast<std::uint8_t>(OUT_COUNT_START + 224));
    }
}

TEST(CipherInit, ReadsMixBlockWithoutChangingIt)
{
    CipherState cipher{};
    KeyMaterial key = random_key(11);
    const KeyMaterial original = key;
    cipher_init(cipher, key.mix, key.wheel);
    EXPECT_EQ(key.mix, original.mix);
    // Guards against a run that did nothing, which would also leave the mix block unchanged.
    EXPECT_NE(key.wheel, original.wheel);
}

// Mixing touches only bytes 96 to 255 of the wheel block; through the seeds
// (bytes 100 and 200) and the wheels each of them changes the state.
struct MixByteCase {
    std::size_t index;
    bool matters;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter
// when a case fails.
void PrintTo(const MixByteCase& c, std::ostream* out)
{
    *out << "mix byte " << c.index;
}

class MixByte : public testing::TestWithParam<MixByteCase> {};

TEST_P(MixByte, MattersOnlyFrom96)
{
    CipherState cipher{};
    const KeyMaterial key = random_key(21);
    KeyMaterial changed = key;
    // XOR with a nonzero value changes the byte whatever it held, so the two keys are sure to
    // differ.
    changed.mix[GetParam().index] ^= 0x5C;
    KeyMaterial first = key;
    KeyMaterial second = changed;
    const CipherStateFields a = state_after_init(first);
    cipher_init(cipher, second.mix, second.wheel);
    if (GetParam().matters) {
        EXPECT_FALSE(a == describe_cipher_state(cipher));
        EXPECT_NE(first.wheel, second.wheel);
    } else {
        // Comparing the difference text with an empty string, rather than using ==, makes a
        // failure show what first_difference returned.
        EXPECT_EQ(first_difference(a, describe_cipher_state(cipher)), "");
        EXPECT_EQ(first.wheel, second.wheel);
    }
}

// 95 and 96 sit on either side of the boundary. Bytes 100 and 200 are the seeds of tables 1 and 2
// as well as wheel bytes, and 255 is the last byte mixed.
INSTANTIATE_TEST_SUITE_P(Bytes, MixByte,
                         testing::Values(MixByteCase{0, false}, MixByteCase{50, false},
                                         MixByteCase{95, false}, MixByteCase{96, true},
                                         MixByteCase{100, true}, MixByteCase{200, true},
                                         MixByteCase{255, true}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // the names must be unique within the suite.
                             return "byte_" + std::to_string(info.param.index);
                         });

TEST(CipherInit, MixBytesBelow96AllTogetherDoNotMatter)
{
    CipherState cipher{};
    KeyMaterial first = random_key(31);
    KeyMaterial second = first;
    std::mt19937 random(32);
    // Replaces all 96 bytes at once, where the cases above try only three of them, one at a time.
    // The cast keeps the low byte of each 32-bit draw.
    for (std::size_t n = 0; n < 96; ++n) second.mix[n] = static_cast<std::uint8_t>(random());
    const CipherStateFields a = state_after_init(first);
    cipher_init(cipher, second.mix, second.wheel);
    EXPECT_EQ(first_difference(a, describe_cipher_state(cipher)), "");
    EXPECT_EQ(first.wheel, second.wheel);
}

// A mix block equal to the start of the wheel block (as the header key
// material is) clears bytes 96 to 255 of the wheel block and nothing else.
TEST(CipherInit, MixBlockEqualToWheelStartClearsBytes96To255)
{
    CipherState cipher{};
    KeyMaterial same = random_key(41);
    // Copies just the first 256 of the 1376 wheel bytes, so from byte 96 on the mixing computes b
    // ^ b = 0.
    std::memcpy(same.mix.data(), same.wheel.data(), MIX_BLOCK_SIZE);
    KeyMaterial cleared = same;
    // With a zero mix block the mixing changes nothing, so the bytes cleared by hand below reach
    // the tables and wheels as they are.
    cleared.mix.fill(0);
    for (std::size_t n = 96; n < 256; ++n) cleared.wheel[n] = 0;

    const CipherStateFields a = state_after_init(same);
    cipher_init(cipher, cleared.mix, cleared.wheel);
    EXPECT_EQ(first_difference(a, describe_cipher_state(cipher)), "");
}

TEST(CipherInit, EqualBlocksGiveEqualStatesWhateverCameBefore)
{
    CipherState cipher{};
    const KeyMaterial key = random_key(51);

    // Fills every part of the state with nonzero bytes, the staging rows included, so anything
    // cipher_init failed to replace would carry over into the results.
    std::memset(&cipher, 0xA7, sizeof cipher);
    KeyMaterial first = key;
    cipher_init(cipher, first.mix, first.wheel);
    const CipherStateFields a = describe_cipher_state(cipher);
    std::array<std::uint8_t, 1000> stream_a;
    for (auto& b : stream_a) b = cipher_next_byte(cipher);

    KeyMaterial other = random_key(52);
    cipher_init(cipher, other.mix, other.wheel);
    // Moves the wheels, tables and state bytes well away from where an init leaves them, so the
    // second run starts from a used state instead of a patterned one.
    for (int n = 0; n < 5000; ++n) cipher_next_byte(cipher);
    KeyMaterial second = key;
    cipher_init(cipher, second.mix, second.wheel);
    EXPECT_EQ(first_difference(a, describe_cipher_state(cipher)), "");
    EXPECT_EQ(first.wheel, second.wheel);
    std::array<std::uint8_t, 1000> stream_b;
    for (auto& b : stream_b) b = cipher_next_byte(cipher);
    EXPECT_EQ(stream_a, stream_b);
}

// The counters of one wheel step together, so cipher_init leaves the taps at
// their start distances from the sample position, every counter below the
// wheel length.
TEST(CipherInit, KeepsTapDistancesAndCountersBelowLength)
{
    CipherState cipher{};
    for (std::uint32_t seed : {61U, 62U}) {
        KeyMaterial key = random_key(seed);
        cipher_init(cipher, key.mix, key.wheel);
        for (std::size_t k = 0; k < WHEEL_COUNT; ++k) {
            const int length = static_cast<int>(WHEEL_LENGTH[k]);
            const auto counters = describe_cipher_state(cipher).positions[k];
            for (std::size_t j = 0; j < COUNTERS_PER_WHEEL; ++j) {
                EXPECT_GE(counters[j], 0);
                EXPECT_LT(counters[j], length);
                // Both counters lie below the length, so their difference is above -length and
                // adding the length once is enough.
                const int distance = (counters[j] - counters[0] + length) % length;
                // A start value may equal the length and must then give the same distance as 0.
                // With length 101 and a sample start of 40, a tap start of 101 gives 61, and one
                // of 0 gives -40, then 61.
                const int start_distance =
                    ((COUNTER_START[k][j] - COUNTER_START[k][0]) % length + length) % length;
                EXPECT_EQ(distance, start_distance) << "wheel " << k << " counter " << j;
            }
        }
    }
}

TEST(TableFill, MakesAPermutationThatDependsOnTheSeedAlone)
{
    CipherState cipher{};
    for (int seed = 0; seed < 256; ++seed) {
        // table_fill draws no keystream, so no cipher_init is needed first. From the second seed
        // on, both tables still hold the previous seed's permutation, which the fill must
        // overwrite entirely.
        table_fill(cipher, 3, static_cast<std::uint8_t>(seed));
        table_fill(cipher, 10, static_cast<std::uint8_t>(seed));
        const CipherStateFields fields = describe_cipher_state(cipher);
        std::array<int, 256> seen{};
        for (std::uint8_t v : fields.tables[3]) ++seen[v];
        // 256 entries with each value seen exactly once make a permutation; a repeated value would
        // leave another at 0.
        for (int v = 0; v < 256; ++v) ASSERT_EQ(seen[v], 1) << "seed " << seed << " value " << v;
        ASSERT_EQ(fields.tables[3], fields.tables[10]) << "seed " << seed;
    }
}

// What allows cipher_init to store a start value equal to the wheel length as
// 0: in the literal rules (index taken modulo the length at every use) both
// give the same keystream.
TEST(CounterStart, LengthReadsAndStepsLikeZero)
{
    ReferenceCounterStarts reduced = reference_counter_starts();
    for (int k = 0; k < 8; ++k) {
        for (auto& counter : reduced[k]) {
            counter = static_cast<std::int16_t>(counter % reference_wheel_length(k));
        }
    }
    // Without a start value that the reduction changes, both runs below would be the same and the
    // test would prove nothing.
    ASSERT_NE(reduced, reference_counter_starts());

    KeyMaterial key = random_key(71);
    KeyMaterial same = key;
    ReferenceCipher literal;
    ReferenceCipher normalised;
    reference_init(literal, key.mix, key.wheel);
    reference_init(normalised, same.mix, same.wheel, reduced);
    // The regenerated wheel bytes are keystream drawn during the init, so this compares the two
    // counter forms before the loop goes on to the output after it.
    EXPECT_EQ(key.wheel, same.wheel);
    for (int n = 0; n < 5000; ++n) {
        ASSERT_EQ(reference_next_byte(literal), reference_next_byte(normalised)) << "byte " << n;
    }
}

}  // namespace
