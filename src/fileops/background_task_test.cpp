/*
 * Checks the start() and wait() pairing of BackgroundTask, the passing on of exceptions and the
 * destructor's wait. The jobs write plain variables of the test without locks, which is sound only
 * because each wait() comes before the next access.
 */
#include "fileops/background_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(BackgroundTask, RunsJobsInTurnAndShowsTheirWorkAfterWait)
{
    BackgroundTask task;
    std::vector<int> seen;
    const std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = true;
    for (int n = 0; n < 1000; ++n) {
        // `n` is captured by value, the rest by reference, as the job writes its results there.
        task.start([&, n] {
            // Each job sees what the jobs before it wrote.
            if (static_cast<int>(seen.size()) == n) seen.push_back(n);
            // One job run on the calling thread turns this false for good.
            elsewhere = elsewhere && std::this_thread::get_id() != caller;
        });
        task.wait();
    }
    ASSERT_EQ(seen.size(), 1000u);
    EXPECT_EQ(seen.back(), 999);
    EXPECT_TRUE(elsewhere);
}

TEST(BackgroundTask, WaitRethrowsWhatTheJobThrewAndTheTaskGoesOn)
{
    BackgroundTask task;
    task.start([] { throw std::runtime_error("job failed"); });
    EXPECT_THROW(task.wait(), std::runtime_error);
    bool ran = false;
    task.start([&] { ran = true; });
    EXPECT_NO_THROW(task.wait());
    EXPECT_TRUE(ran);
    EXPECT_NO_THROW(task.wait());  // no job running
}

TEST(BackgroundTask, EndingTheTaskWaitsForItsJob)
{
    std::atomic<bool> done = false;
    {
        BackgroundTask task;
        task.start([&] {
            // The pause makes it likely that the scope ends while the job still runs; a destructor
            // that did not wait would then leave `done` false.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            done = true;
        });
    }
    EXPECT_TRUE(done);
}

}  // namespace
