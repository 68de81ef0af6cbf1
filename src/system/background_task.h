// One job at a time on a thread of its own: encryption and decryption read
// and write their files there while the calling thread computes the
// keystream, so that the two overlap instead of taking turns. Where no thread
// can be started (a process limit, say, or a build without threads such as
// the browser's), each job runs inside start().
#pragma once

#include <functional>
#include <memory>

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
    // What the task keeps: a thread and its hand-over in the threaded build
    // (background_task.cpp), only a job's exception in the thread-free one
    // (background_task_threadless.cpp).
    struct State;
    std::unique_ptr<State> state_;
};
