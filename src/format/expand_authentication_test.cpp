/*
 * Checks the expansion with substitute keystream sources instead of the cipher, so that the
 * number, order and targets of the draws can be seen as well as the resulting bytes. Recorder
 * notes positions and returns a constant, while one test uses a lambda whose byte changes after
 * the first round. Where untouched bytes matter, the block is filled beforehand with a marker
 * value.
 */
#include "format/expand_authentication.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A keystream source that notes the position of every byte it hands out.
struct Recorder {
    std::vector<std::uint32_t> positions;
    std::uint8_t value = 0;
    std::uint8_t operator()(std::uint32_t position)
    {
        positions.push_back(position);
        return value;
    }
};

// Up to length 26 all bytes differ, so a copy from a wrong source position shows in the result.
Bytes authentication_of_length(std::uint32_t length)
{
    Bytes text(length);
    for (std::uint32_t n = 0; n < length; ++n) {
        text[n] = static_cast<std::uint8_t>('a' + n % 26);
    }
    return text;
}

// Both ends are included.
std::vector<std::uint32_t> range(std::uint32_t first, std::uint32_t last)
{
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t n = first; n <= last; ++n) {
        numbers.push_back(n);
    }
    return numbers;
}

std::vector<std::uint32_t> joined(std::initializer_list<std::vector<std::uint32_t>> parts)
{
    std::vector<std::uint32_t> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(ExpandAuthentication, WorkedExampleOfTenBytesIntoTheMixBlock)
{
    const Bytes text = authentication_of_length(10);
    std::array<std::uint8_t, 256> block{};
    // Handed over as an lvalue, it is bound by reference, so the positions end up in this object
    // and not in a copy.
    Recorder draw;
    // The copy phase counts 10 and each round 10 * (1 + 2 + 4 + 8) = 150. After one round t is
    // 160, still below 256, so a second round runs to its end at 310, although its draws stop
    // earlier.
    EXPECT_EQ(expand_authentication_with(text, block, draw), 310u);
    // The first round writes 0..159 in step order; the second rewrites
    // 10..19, 20..39, 40..79 and, in its last pass, 80..105 until t is 256.
    EXPECT_EQ(draw.positions, joined({range(0, 159), range(10, 19), range(20, 39), range(40, 79), range(80, 105)}));
}

TEST(ExpandAuthentication, DrawsExactlyTheBlockSizeOnBothSidesOfEachBorder)
{
    struct Case {
        std::uint32_t length;
        std::uint32_t size;
        std::uint32_t rounds;
    };
    // The lengths sit on either side of 16 * L = S: 16 * 15 = 240 leaves a second round to run, 16
    // * 16 = 256 does not; likewise 16 * 85 = 1360 and 16 * 86 = 1376 for the larger block.
    const Case cases[] = {
        {1, 256, 17}, {15, 256, 2}, {16, 256, 1}, {255, 256, 1},
        {1, 1376, 92}, {85, 1376, 2}, {86, 1376, 1}, {255, 1376, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("L=" + std::to_string(c.length) + " S=" + std::to_string(c.size));
        const Bytes text = authentication_of_length(c.length);
        Bytes block(c.size, 0);
        Recorder draw;
        const std::uint32_t t = expand_authentication_with(text, block, draw);
        EXPECT_EQ(t, c.length * (1 + 15 * c.rounds));
        ASSERT_EQ(draw.positions.size(), c.size);
        // The first round writes each position once in order; later rounds
        // go over positions L to 16L - 1 again.
        const std::uint32_t first_round = std::min(16 * c.length, c.size);
        std::vector<std::uint32_t> expected = range(0, first_round - 1);
        while (expected.size() < c.size) {
            // For L = 15 and S = 256 the first round covers 0 to 239, and the remaining 16 draws
            // go to positions 15 to 30.
            expected.push_back(c.length + static_cast<std::uint32_t>(expected.size() - first_round) % (15 * c.length));
        }
        EXPECT_EQ(draw.positions, expected);
    }
}

TEST(ExpandAuthentication, SourcesAreReadAsTheyStandAtEachStep)
{
    // With keystream 0 in the first round and 1 in the second, each value
    // tells how often its chain of copies crossed a rewritten byte.
    const Bytes text = authentication_of_length(10);
    std::array<std::uint8_t, 256> block;
    block.fill(0xEE);
    std::uint32_t drawn = 0;
    expand_authentication_with(text, block, [&](std::uint32_t) {
        // The first round, copy phase included, makes 16 * 10 = 160 draws, so the byte changes
        // exactly where the second round begins.
        return static_cast<std::uint8_t>(drawn++ < 160 ? 0 : 1);
    });
    // Each copy distance is a multiple of 10, so position p always descends from text[p % 10], and
    // only the mask tells how many keystream ones it has gathered.
    auto stretch = [&](std::uint32_t from, std::uint32_t count, std::uint8_t mask) {
        Bytes expected;
        for (std::uint32_t n = 0; n < count; ++n) {
            expected.push_back(text[(from + n) % 10] ^ mask);
        }
        return Bytes(block.begin() + from, block.begin() + from + count) == expected;
    };
    EXPECT_TRUE(stretch(0, 10, 0));
    EXPECT_TRUE(stretch(10, 10, 1));  // m = 1: from 0..9
    EXPECT_TRUE(stretch(20, 10, 1));  // m = 2: from 0..9
    // The source already carries a 1 and the draw adds another, so the two cancel to mask 0.
    // Reading the first round's bytes instead would give 1.
    EXPECT_TRUE(stretch(30, 10, 0));  //        from 10..19, already rewritten
    EXPECT_TRUE(stretch(40, 10, 1));  // m = 4: from 0..9
    EXPECT_TRUE(stretch(50, 10, 0));
    EXPECT_TRUE(stretch(60, 10, 0));
    EXPECT_TRUE(stretch(70, 10, 1));  //        from 30..39
    EXPECT_TRUE(stretch(80, 10, 1));  // m = 8: from 0..9
    EXPECT_TRUE(stretch(90, 10, 0));
    EXPECT_TRUE(stretch(100, 6, 0));  //        from 20..25, then no more draws
    EXPECT_TRUE(stretch(106, 54, 0));  // first round only
    // One round reaches no further than position 159, and later rounds go over the same positions,
    // so the rest keeps its fill.
    EXPECT_TRUE(std::all_of(block.begin() + 160, block.end(), [](std::uint8_t b) { return b == 0xEE; }));
}

TEST(ExpandAuthentication, KeystreamBytesAreCombinedByExclusiveOr)
{
    const Bytes text = {0x00, 0x80, 0xFF};
    std::array<std::uint8_t, 256> block;
    block.fill(0xEE);
    Recorder draw;
    draw.value = 0xA5;
    expand_authentication_with(text, block, draw);
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 3), (Bytes{0xA5, 0x80 ^ 0xA5, 0xFF ^ 0xA5}));
    // Positions 0 to 2 are not rewritten after the copy phase, so every round stores the same
    // bytes here, with 0xA5 applied twice and cancelled.
    EXPECT_EQ(Bytes(block.begin() + 3, block.begin() + 6), text);  // copied back through the keystream
    // Position 47 is 16 * 3 - 1, the last one a round reaches; it holds 0xFF ^ 0xA5 = 0x5A.
    EXPECT_NE(block[47], 0xEE);
    EXPECT_TRUE(std::all_of(block.begin() + 48, block.end(), [](std::uint8_t b) { return b == 0xEE; }));
}

TEST(ExpandAuthentication, AnEmptyAuthenticationDrawsNothing)
{
    std::array<std::uint8_t, 256> block;
    // A fill other than zero lets a stray write of zeros show up.
    block.fill(7);
    Recorder draw;
    EXPECT_EQ(expand_authentication_with(std::span<const std::uint8_t>(), block, draw), 0u);
    EXPECT_TRUE(draw.positions.empty());
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 7; }));
}

}  // namespace
