/*
 * Checks the ordered runner with real threads and short sleeps: deliveries come in index order
 * after their own work, no more works run at once than allowed, and the idle callback is called
 * during a wait.
 */
#include "driver/orvan_jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Work that finishes in the reverse order of its start: the deliveries must
// still come in the order of the indexes, each after its own work.
TEST(RunInOrder, DeliversInIndexOrderWhateverOrderTheWorkEnds)
{
    for (const unsigned jobs : {1U, 2U, 8U, 64U}) {
        constexpr std::size_t count = 40;
        std::vector<int> results(count, -1);
        std::vector<std::size_t> delivered;
        std::atomic<unsigned> running{0};
        std::atomic<unsigned> most_running{0};
        run_in_order(
            count, jobs,
            [&](std::size_t i) {
                const unsigned now = ++running;
                unsigned seen = most_running.load();
                // A failed exchange loads the current maximum into seen, so the loop ends as soon
                // as the stored value is at least now.
                while (now > seen && !most_running.compare_exchange_weak(seen, now)) {
                }
                // Index 0 sleeps 8000 % 3000 = 2000 microseconds, index 9 only 200 and index 11
                // again 2800, so later works often end first.
                std::this_thread::sleep_for(std::chrono::microseconds(200 * (count - i) % 3000));
                results[i] = static_cast<int>(i * i);
                --running;
            },
            [&](std::size_t i) {
                EXPECT_EQ(results[i], static_cast<int>(i * i));
                delivered.push_back(i);
            });
        std::vector<std::size_t> expected(count);
        for (std::size_t i = 0; i < count; ++i) {
            expected[i] = i;
        }
        EXPECT_EQ(delivered, expected) << jobs << " jobs";
        EXPECT_LE(most_running.load(), jobs);
        if (jobs == 1) {
            EXPECT_EQ(most_running.load(), 1U);
        }
    }
}

TEST(RunInOrder, CallsIdleWhileItWaits)
{
    std::atomic<int> idles{0};
    // Each work sleeps 60 ms against a tick of 5 ms. How many ticks fit depends on scheduling, so
    // just one idle call is required.
    run_in_order(
        2, 2, [](std::size_t) { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }, [](std::size_t) {},
        [&] { ++idles; }, std::chrono::milliseconds(5));
    EXPECT_GT(idles.load(), 0);
}

}  // namespace
