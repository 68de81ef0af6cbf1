#include "format/offset_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "system/given_random_source.h"

namespace {

TEST(DrawUniform, TakesWordsBelowTheLastWholeRunAndDrawsAgainAbove)
{
    // 2^32 = 2,461,300 * 1745 + 541: the words from 4,294,966,755 on would
    // favour the results 0 to 540, so they are drawn again.
    constexpr std::uint32_t first_refused = 4'294'966'755U;
    struct Case {
        std::uint32_t bound;
        std::vector<std::uint32_t> words;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {1744, {0}, 0},
        {1744, {1744}, 1744},
        {1744, {1745}, 0},
        {1744, {1745 * 1000 + 17}, 17},
        {1744, {first_refused - 1}, 1744},
        {1744, {first_refused, 7}, 7},
        {1744, {0xFFFF'FFFF, first_refused + 3, 1000}, 1000},
        {0, {0xFFFF'FFFF}, 0},  // one result: every word gives it
        {OFFSET_LIMIT, {OFFSET_LIMIT}, OFFSET_LIMIT},
        {OFFSET_LIMIT, {OFFSET_LIMIT + 1}, 0},
        {0xFFFF'FFFF, {0xFFFF'FFFF}, 0xFFFF'FFFF},
        {0x7FFF'FFFF, {0x8000'0005}, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(draw_uniform(given_words(c.words), c.bound), c.expected) << c.bound << " " << c.words[0];
    }
}

TEST(DrawUniform, ReadsEachWordLowestByteFirst)
{
    const std::array<std::uint8_t, 4> bytes{0x78, 0x56, 0x34, 0x12};
    const RandomSource source = [&bytes](std::span<std::uint8_t> out) {
        if (out.size() != bytes.size()) {
            return false;
        }
        std::copy(bytes.begin(), bytes.end(), out.begin());
        return true;
    };
    EXPECT_EQ(draw_uniform(source, 0xFFFF'FFFF), 0x1234'5678U);
}

TEST(DrawUniform, SourceThatFailsGivesNothing)
{
    const RandomSource failing = [](std::span<std::uint8_t>) { return false; };
    EXPECT_EQ(draw_uniform(failing, 1744), std::nullopt);
    // A word that is drawn again, then the source gives out.
    EXPECT_EQ(draw_uniform(given_words({0xFFFF'FFFF}), 1744), std::nullopt);
}

TEST(DrawBodyOffsets, TakeMixThenWheelWithinTheKeyFile)
{
    struct Case {
        std::uint32_t key_length;
        std::vector<std::uint32_t> words;
        std::uint32_t mix;
        std::uint32_t wheel;
    };
    const Case cases[] = {
        {2000, {1744, 624}, 1744, 624},  // the last blocks of the key file
        {2000, {1745, 625}, 0, 0},       // one past them wraps to the start
        {2000, {0, 0}, 0, 0},
        {1376, {1120, 77}, 1120, 0},  // a single place for the wheel block
        {100'000'255, {99'999'999, 99'998'879}, 99'999'999, 99'998'879},
        // Longer key files: the offsets still fit their eight digits.
        {200'000'000, {99'999'999, 99'999'999}, 99'999'999, 99'999'999},
        {200'000'000, {100'000'000, 100'000'001}, 0, 1},
        {0xFFFF'FFFF, {OFFSET_LIMIT + 5, 3}, 4, 3},
    };
    for (const Case& c : cases) {
        const auto offsets = draw_body_offsets(given_words(c.words), c.key_length);
        ASSERT_TRUE(offsets) << c.key_length;
        EXPECT_EQ(offsets->mix_offset, c.mix) << c.key_length;
        EXPECT_EQ(offsets->wheel_offset, c.wheel) << c.key_length;
    }
    EXPECT_FALSE(draw_body_offsets(given_words({5}), 2000));  // the source fails at the wheel
    EXPECT_FALSE(draw_body_offsets(given_words({}), 2000));
}

// Counts of `values` (each from 0 to `bound`) in 50 bins of nearly equal
// width, and the chi-square statistic of those counts against an even
// spread over 0 to `bound`.
double chi_square_of(const std::vector<std::uint32_t>& values, std::uint32_t bound)
{
    constexpr std::uint64_t bins = 50;
    const std::uint64_t count = std::uint64_t{bound} + 1;
    std::array<std::uint64_t, bins> seen{};
    for (const std::uint32_t value : values) {
        ++seen[value * bins / count];
    }
    double statistic = 0;
    for (std::uint64_t bin = 0; bin < bins; ++bin) {
        // Bin b holds the values v with v * bins / count == b.
        const std::uint64_t first = (bin * count + bins - 1) / bins;
        const std::uint64_t next = ((bin + 1) * count + bins - 1) / bins;
        const double expected = static_cast<double>(values.size()) * static_cast<double>(next - first) /
                                static_cast<double>(count);
        const double difference = static_cast<double>(seen[bin]) - expected;
        statistic += difference * difference / expected;
    }
    return statistic;
}

TEST(DrawBodyOffsets, FromTheSystemSourceSpreadEvenlyOverTheWholeKeyFile)
{
    // Chi-square with 49 degrees of freedom: an even spread exceeds 133.28
    // with probability 1e-9, so the nine comparisons below raise a false
    // alarm less than once in 10^8 runs. The ends of the short ranges (up to
    // 1745 values) are each missed by 50,000 fair draws with probability
    // below 1e-12.
    constexpr double threshold = 133.28;
    constexpr std::size_t draws = 50'000;
    for (const std::uint32_t key_length : {1376U, 2000U, 1'000'000U, 100'000'000U, 0xFFFF'FFFFU}) {
        std::vector<std::uint32_t> mix, wheel;
        for (std::size_t i = 0; i < draws; ++i) {
            const auto offsets = draw_body_offsets(system_random_bytes, key_length);
            ASSERT_TRUE(offsets);
            mix.push_back(offsets->mix_offset);
            wheel.push_back(offsets->wheel_offset);
        }
        const std::uint32_t mix_bound = std::min(key_length - 256, OFFSET_LIMIT);
        const std::uint32_t wheel_bound = std::min(key_length - 1376, OFFSET_LIMIT);
        EXPECT_LE(*std::max_element(mix.begin(), mix.end()), mix_bound) << key_length;
        EXPECT_LE(*std::max_element(wheel.begin(), wheel.end()), wheel_bound) << key_length;
        EXPECT_LT(chi_square_of(mix, mix_bound), threshold) << key_length;
        if (wheel_bound == 0) {
            EXPECT_EQ(*std::max_element(wheel.begin(), wheel.end()), 0U);
        } else {
            EXPECT_LT(chi_square_of(wheel, wheel_bound), threshold) << key_length;
        }
        if (key_length == 2000) {
            EXPECT_EQ(*std::min_element(mix.begin(), mix.end()), 0U);
            EXPECT_EQ(*std::max_element(mix.begin(), mix.end()), mix_bound);
            EXPECT_EQ(*std::min_element(wheel.begin(), wheel.end()), 0U);
            EXPECT_EQ(*std::max_element(wheel.begin(), wheel.end()), wheel_bound);
        }
    }
}

}  // namespace
