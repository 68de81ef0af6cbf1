/*
 * Checks the generator, the offsets drawn from it and the local clock. The expected values come
 * from working the rules a second way: known draws for seed 1, sign extension by hand, and a
 * replay of the 177 and 33 skipped draws. The range tests run through all 65536 seeds, since only
 * the low 16 bits of the clock count. The clock test differs by platform; the POSIX one changes TZ
 * for the whole process and then puts it back.
 */
#include "fileops/offset_generator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "fileops/file_layer_testing.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

TEST(OffsetGenerator, DrawsBits16To30OfTheNextState)
{
    OffsetGenerator generator = seeded_generator(1);
    // 1 * 1103515245 + 12345 = 1103527590 = 0x41C67EA6: bits 16..30 are 0x41C6.
    EXPECT_EQ(next_draw(generator), 0x41C6U);
    EXPECT_EQ(generator.state, 1103527590U);
    EXPECT_EQ(next_draw(generator), 5758U);
    EXPECT_EQ(next_draw(generator), 10113U);
    EXPECT_EQ(next_draw(generator), 17515U);

    OffsetGenerator top = seeded_generator(0xFFFF);
    // Unsigned arithmetic wraps at 2^32 here just as it does in the generator's own step.
    const std::uint32_t expected_state = 0xFFFFU * 1103515245U + 12345U;
    EXPECT_EQ(next_draw(top), (expected_state >> 16) & 0x7FFF);
}

// The generator state after seeding with `seed` and `skip` draws.
OffsetGenerator after(std::uint16_t seed, int skip)
{
    OffsetGenerator generator = seeded_generator(seed);
    for (int i = 0; i < skip; ++i) {
        next_draw(generator);
    }
    return generator;
}

TEST(PickOffset, FollowsTheSigned16BitStep)
{
    // Find states whose product lands in each region of the 16-bit step and
    // check pick_offset against the rule worked by hand.
    bool saw_negative = false;
    bool saw_small = false;
    for (std::uint32_t seed = 0; seed < 4000; ++seed) {
        OffsetGenerator probe = after(static_cast<std::uint16_t>(seed), 0);
        const std::uint32_t r1 = next_draw(probe);
        const std::uint32_t r2 = next_draw(probe);
        const std::uint32_t product = (r1 % 1200) * (r2 % 1200);
        const std::uint32_t low = product & 0xFFFF;
        // Setting the upper 16 bits is sign extension without a signed type: 200 * 200 = 40000 is
        // 0x9C40, which becomes 0xFFFF9C40.
        const std::uint32_t widened = low >= 0x8000 ? low | 0xFFFF0000U : low;

        // The probe has already spent its two draws, so pick_offset gets a fresh generator with
        // the same seed.
        OffsetGenerator generator = seeded_generator(static_cast<std::uint16_t>(seed));
        EXPECT_EQ(pick_offset(generator, 100'000), widened <= 100'000 ? widened : widened % 100'000);
        EXPECT_EQ(generator.state, probe.state);  // exactly two draws
        saw_negative |= low >= 0x8000;
        saw_small |= low < 0x8000;
    }
    // Without these two checks the loop could pass while meeting only one side of the sign.
    EXPECT_TRUE(saw_negative);
    EXPECT_TRUE(saw_small);
}

TEST(PickOffset, BoundZeroGivesZero)
{
    for (std::uint16_t seed : {0, 1, 77, 65535}) {
        OffsetGenerator generator = seeded_generator(seed);
        EXPECT_EQ(pick_offset(generator, 0), 0U);
    }
}

// Over every seed, both offsets stay in their bounds and reach both ends.
void expect_offset_ranges(std::uint32_t key_length, std::uint32_t mix_bound,
                          std::uint32_t wheel_bound)
{
    std::uint32_t mix_low = UINT32_MAX, mix_high = 0, wheel_low = UINT32_MAX, wheel_high = 0;
    for (std::int64_t seconds = 0; seconds < 65536; ++seconds) {
        const BodyOffsets offsets = draw_body_offsets(seconds, key_length);
        mix_low = std::min(mix_low, offsets.mix_offset);
        mix_high = std::max(mix_high, offsets.mix_offset);
        wheel_low = std::min(wheel_low, offsets.wheel_offset);
        wheel_high = std::max(wheel_high, offsets.wheel_offset);
    }
    // Testing for equality catches both an offset past its bound and a range that stops short of
    // it.
    EXPECT_EQ(mix_low, 0U) << key_length;
    EXPECT_EQ(mix_high, mix_bound) << key_length;
    EXPECT_EQ(wheel_low, 0U) << key_length;
    EXPECT_EQ(wheel_high, wheel_bound) << key_length;
}

TEST(DrawBodyOffsets, StayInsideTheKeyFile)
{
    // 1376 - 256 = 1120 and 1376 - 1376 = 0, so the shortest key file leaves the wheel offset no
    // choice. With 2000 bytes the bounds are 1744 and 624.
    expect_offset_ranges(1376, 1120, 0);
    expect_offset_ranges(2000, 1744, 624);
}

TEST(DrawBodyOffsets, NeverNeedMoreThanEightDigits)
{
    // 100000255 - 256 is exactly OFFSET_LIMIT; one byte more is the first length at which the
    // limit cuts the mix bound.
    for (const std::uint32_t key_length : {100'000'255U, 100'000'256U, 200'000'000U, UINT32_MAX}) {
        std::uint32_t highest = 0;
        for (std::int64_t seconds = 0; seconds < 65536; ++seconds) {
            const BodyOffsets offsets = draw_body_offsets(seconds, key_length);
            highest = std::max({highest, offsets.mix_offset, offsets.wheel_offset});
        }
        EXPECT_LE(highest, OFFSET_LIMIT) << key_length;
        EXPECT_GT(highest, 1'000'000U) << key_length;  // the large widened values are kept
    }
}

TEST(DrawBodyOffsets, UseTheRunOfDrawsAfterTheSeed)
{
    const std::int64_t seconds = 0x1234'ABCD;
    OffsetGenerator generator = after(0xABCD, 177);
    const std::uint32_t mix = pick_offset(generator, 2000 - 256);
    for (int i = 0; i < 33; ++i) {
        next_draw(generator);
    }
    const std::uint32_t wheel = pick_offset(generator, 2000 - 1376);
    const BodyOffsets offsets = draw_body_offsets(seconds, 2000);
    EXPECT_EQ(offsets.mix_offset, mix);
    EXPECT_EQ(offsets.wheel_offset, wheel);
    // Only the low 16 bits of the seconds count.
    const BodyOffsets same = draw_body_offsets(0xABCD, 2000);
    EXPECT_EQ(same.mix_offset, mix);
    EXPECT_EQ(same.wheel_offset, wheel);
}

#ifdef _WIN32
TEST(LocalClockSeconds, IsTheClockThatWindowsShows)
{
    // The seconds count of the local time that GetLocalTime() gives.
    const auto shown = [] {
        SYSTEMTIME local;
        ::GetLocalTime(&local);
        FILETIME steps;
        ::SystemTimeToFileTime(&local, &steps);
        const auto count = (static_cast<std::int64_t>(steps.dwHighDateTime) << 32) | steps.dwLowDateTime;
        return count / 10'000'000 - 11'644'473'600;
    };
    const std::int64_t before = shown();
    // The clock may tick between the calls, so the value must lie between two readings instead of
    // equalling one.
    const std::int64_t local = local_clock_seconds(std::time(nullptr));
    EXPECT_GE(local, before);
    EXPECT_LE(local, shown());
}
#else
TEST(LocalClockSeconds, AddsTheZoneOffset)
{
    SKIP_IN_BROWSER_BUILD("TZ: its local time is the browser's");
    const char* saved = std::getenv("TZ");
    // Copied, because the setenv calls below may invalidate the pointer that getenv returned.
    const std::string restore = saved != nullptr ? saved : "";
    setenv("TZ", "ORV-3", 1);  // three hours east of UTC
    // localtime_r need not look at TZ itself, so tzset follows each change.
    tzset();
    EXPECT_EQ(local_clock_seconds(1'000'000), 1'000'000 + 3 * 3600);
    // The number in a POSIX TZ string is what must be added to local time to reach UTC, so a plus
    // lies west: 1000000 - 18000 = 982000.
    setenv("TZ", "ORV+5", 1);
    tzset();
    EXPECT_EQ(local_clock_seconds(1'000'000), 1'000'000 - 5 * 3600);
    // EXPECT goes on after a failure, so the zone is restored even when a check above fails.
    if (saved != nullptr) {
        setenv("TZ", restore.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}
#endif

}  // namespace
