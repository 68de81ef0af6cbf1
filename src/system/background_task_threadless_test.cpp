/*
 * Checks, on one task used throughout, that a job has finished when start() returns and that its
 * exception is held until wait().
 */
#include "system/background_task.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

TEST(ThreadlessBackgroundTask, RunsEachJobInsideStartAndRethrowsAtWait)
{
    BackgroundTask task;
    std::vector<int> seen;
    task.start([&] { seen.push_back(1); });
    EXPECT_EQ(seen, std::vector<int>{1});  // done before start() returned
    EXPECT_NO_THROW(task.wait());

    task.start([] { throw std::runtime_error("job failed"); });
    EXPECT_THROW(task.wait(), std::runtime_error);
    EXPECT_NO_THROW(task.wait());  // the exception is handed on once
    // A job after the failure shows that the task stays usable.
    task.start([&] { seen.push_back(2); });
    EXPECT_NO_THROW(task.wait());
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

}  // namespace
