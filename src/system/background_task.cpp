/*
 * Hands jobs to a worker thread through one mutex and one condition variable. start() stores the
 * job and sets `running`; serve() takes it, runs it with the lock released and sets `finished`;
 * wait() blocks on `finished`, clears `running` and rethrows what the job threw. Without a thread,
 * start() runs the job itself and sets the same flags, so wait() needs no second path.
 */
#include "system/background_task.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

struct BackgroundTask::State {
    void serve();

    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> job;  // empty once the thread has taken it
    std::exception_ptr thrown;
    bool running = false;   // started and not yet waited for
    bool finished = false;  // the job started last has finished
    bool stopping = false;
    // Last, so that it starts once the members it uses exist.
    std::jthread thread;
};

BackgroundTask::BackgroundTask() : state_(std::make_unique<State>())
{
    try {
        state_->thread = std::jthread([state = state_.get()] { state->serve(); });
    } catch (const std::system_error&) {
        // start() runs the jobs itself; the work only loses its overlap.
    }
}

BackgroundTask::~BackgroundTask()
{
    State& state = *state_;
    {
        std::unique_lock lock(state.mutex);
        // Lets a started job finish before stopping. An exception that nobody waited for is
        // dropped with the state.
        state.changed.wait(lock, [&state] { return !state.running || state.finished; });
        state.stopping = true;
    }
    // The jthread joins when the state is destroyed. As the last member it goes first, while the
    // mutex and condition variable still exist.
    state.changed.notify_all();
}

void BackgroundTask::start(std::function<void()> job)
{
    State& state = *state_;
    if (!state.thread.joinable()) {
        state.running = true;
        // Set in advance so that wait() does not block: no other thread would ever signal it.
        state.finished = true;
        try {
            job();
        } catch (...) {
            state.thrown = std::current_exception();
        }
        return;
    }
    {
        const std::lock_guard lock(state.mutex);
        state.job = std::move(job);
        state.running = true;
        state.finished = false;
    }
    state.changed.notify_all();
}

void BackgroundTask::wait()
{
    State& state = *state_;
    std::unique_lock lock(state.mutex);
    if (!state.running) {
        return;
    }
    state.changed.wait(lock, [&state] { return state.finished; });
    state.running = false;
    if (state.thrown) {
        // The exchange empties `thrown`, so one failure is not reported again by a later wait().
        std::rethrow_exception(std::exchange(state.thrown, nullptr));
    }
}

void BackgroundTask::State::serve()
{
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return job || stopping; });
        if (!job) {
            return;
        }
        // Emptying `job` keeps the next pass from running it again. The taken copy is destroyed
        // while the lock is held again, so its captures are gone before wait() can return.
        const std::function<void()> taken = std::exchange(job, nullptr);
        lock.unlock();
        std::exception_ptr caught;
        try {
            taken();
        } catch (...) {
            caught = std::current_exception();
        }
        lock.lock();
        thrown = caught;
        finished = true;
        changed.notify_all();
    }
}
