/*
 * Tries the wiping helpers on small local buffers: the exact range zeroed, the observer's turn
 * before the wipe, a scope left normally and by an exception, and one argument between two others.
 */
#include "system/secret_memory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "testing/wipe_recorder_testing.h"

namespace {

TEST(SecureWipe, ZeroesExactlyTheBytesGiven)
{
    std::array<std::uint8_t, 64> bytes;
    bytes.fill(0xA5);
    secure_wipe(bytes.data() + 8, 40);
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        // The wipe covers indexes 8 to 47, since 8 + 40 = 48 is the first byte after it.
        EXPECT_EQ(bytes[n], n >= 8 && n < 48 ? 0 : 0xA5) << n;
    }
}

TEST(SecureWipe, TheObserverSeesEachRegionBeforeItsWipe)
{
    std::array<std::uint8_t, 3> bytes = {1, 2, 3};
    WipeRecorder recorder;
    secure_wipe(bytes.data(), bytes.size());
    ASSERT_EQ(recorder.regions().size(), 1U);
    EXPECT_EQ(recorder.regions()[0], (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(WipedOnExit, WipesOnEveryWayOutOfTheScope)
{
    std::array<std::uint8_t, 16> bytes;
    bytes.fill(7);
    {
        const WipedOnExit wiped(bytes);
    }
    EXPECT_TRUE(all_zero(bytes));

    bytes.fill(7);
    try {
        const WipedOnExit wiped(bytes);
        throw std::runtime_error("leaving early");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(all_zero(bytes));
}

TEST(BlankArgument, ZeroesTheArgumentAndLeavesItsNeighbours)
{
    // Arguments lie back to back in the process's memory, each with its zero.
    std::string memory("-a\0secret\0-k\0", 13);
    // Offset 3 skips "-a" and its zero; the wipe stops at the zero after "secret", so "-k" at
    // offset 10 stays.
    blank_argument(memory.data() + 3);
    EXPECT_EQ(memory, std::string("-a\0\0\0\0\0\0\0\0-k\0", 13));
}

}  // namespace
