/*
 * Hands jobs from a calling thread to one worker through job_ and three flags, all guarded by
 * mutex_ and announced through changed_. start() fills job_, serve() takes it, runs it unlocked
 * and sets finished_, and wait() clears running_ and passes on what the job threw. Without a
 * worker, start() does all of this on the calling thread, and wait() finds the job already
 * finished.
 */
#include "fileops/background_task.h"

#include <system_error>
#include <utility>

BackgroundTask::BackgroundTask()
{
    try {
        thread_ = std::jthread([this] { serve(); });
    } catch (const std::system_error&) {
        // start() runs the jobs itself; the work only loses its overlap.
    }
}

BackgroundTask::~BackgroundTask()
{
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !running_ || finished_; });
        stopping_ = true;
    }
    changed_.notify_all();
}

void BackgroundTask::start(std::function<void()> job)
{
    if (!thread_.joinable()) {
        running_ = true;
        finished_ = true;
        try {
            job();
        } catch (...) {
            thrown_ = std::current_exception();
        }
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        job_ = std::move(job);
        running_ = true;
        finished_ = false;
    }
    changed_.notify_all();
}

void BackgroundTask::wait()
{
    std::unique_lock lock(mutex_);
    if (!running_) {
        return;
    }
    changed_.wait(lock, [this] { return finished_; });
    running_ = false;
    if (thrown_) {
        std::rethrow_exception(std::exchange(thrown_, nullptr));
    }
}

void BackgroundTask::serve()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return job_ || stopping_; });
        if (!job_) {
            return;
        }
        // Emptying job_ keeps the loop from running the same job twice.
        const std::function<void()> job = std::exchange(job_, nullptr);
        lock.unlock();
        std::exception_ptr thrown;
        try {
            job();
        } catch (...) {
            thrown = std::current_exception();
        }
        // The lock is held until the next wait, so `job` and what it captured are destroyed before
        // wait() can return to the caller.
        lock.lock();
        thrown_ = thrown;
        finished_ = true;
        changed_.notify_all();
    }
}
