// One job at a time on a thread of its own: encryption and decryption read
// and write their files there while the calling thread computes the
// keystream, so that the two overlap instead of taking turns. Where no thread
// can be started (a process limit, say), each job runs inside start().
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class BackgroundTask {
public:
    // Starts the thread, which waits for jobs, if the system gives one.
    BackgroundTask();
    // Waits for a job still running, then ends the thread.
    ~BackgroundTask();
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // Runs `job` (not empty) on the task's thread and returns at once. Everything the
    // caller wrote before is visible to the job. The caller must not start
    // another job, nor touch what the job uses, until wait() has returned.
    void start(std::function<void()> job);

    // Blocks until the job started last has finished; everything it wrote is
    // then visible to the caller. Rethrows what the job threw. Returns at
    // once when no job is running.
    void wait();

private:
    void serve();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;  // empty once the thread has taken it
    std::exception_ptr thrown_;
    bool running_ = false;   // started and not yet waited for
    bool finished_ = false;  // the job started last has finished
    bool stopping_ = false;
    // Last, so that it starts once the members it uses exist.
    std::jthread thread_;
};
