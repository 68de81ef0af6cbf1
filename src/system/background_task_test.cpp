/*
 * Runs real jobs to check that start() uses another thread, that wait() makes their writes visible
 * and rethrows what they threw, and that destruction waits. Outside the fork test, jobs share
 * locals with the test without locks, so wait() or the task's end must come before they are read.
 * The fork test reports through the child's exit code, a different one for each failed step.
 */
#include "system/background_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

TEST(BackgroundTask, RunsJobsInTurnAndShowsTheirWorkAfterWait)
{
    BackgroundTask task;
    std::vector<int> seen;
    const std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = true;
    for (int n = 0; n < 1000; ++n) {
        // n is copied because the loop changes it. A job that missed an earlier push, say size 4
        // at n = 5, adds nothing, so the final size falls short of 1000.
        task.start([&, n] {
            // Each job sees what the jobs before it wrote.
            if (static_cast<int>(seen.size()) == n) seen.push_back(n);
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
        // The sleep keeps the job running into the destructor; one that did not wait would leave
        // done false.
        task.start([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            done = true;
        });
    }
    EXPECT_TRUE(done);
}

#ifndef _WIN32
// Run in a child process, as a user held to the one process it is, where no
// thread can be started.
TEST(BackgroundTask, WithoutASecondThreadRunsEachJobInStart)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Root is exempt from the process limit. The group goes first, since setgid needs the
        // privilege that setuid gives up.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        const rlimit one{1, 1};
        if (setrlimit(RLIMIT_NPROC, &one) != 0) _exit(11);
        try {
            std::thread probe([] {});
            probe.join();
            _exit(12);  // the limit did not hold
        } catch (const std::system_error&) {
        }
        BackgroundTask task;
        const std::thread::id caller = std::this_thread::get_id();
        bool here = false;
        task.start([&] { here = std::this_thread::get_id() == caller; });
        // Copied before wait(), so a job run only there gives exit code 14.
        const bool ran_in_start = here;
        task.wait();
        task.start([] { throw std::runtime_error("job failed"); });
        try {
            task.wait();
            _exit(13);
        } catch (const std::runtime_error&) {
        }
        _exit(ran_in_start ? 0 : 14);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

}  // namespace
