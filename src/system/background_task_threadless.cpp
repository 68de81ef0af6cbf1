// The background task of a build without threads: each job runs inside
// start(), and wait() hands on what it threw.
#include "system/background_task.h"

#include <exception>
#include <utility>

struct BackgroundTask::State {
    std::exception_ptr thrown;
};

BackgroundTask::BackgroundTask() : state_(std::make_unique<State>()) {}

BackgroundTask::~BackgroundTask() = default;

void BackgroundTask::start(std::function<void()> job)
{
    try {
        job();
    } catch (...) {
        state_->thrown = std::current_exception();
    }
}

void BackgroundTask::wait()
{
    if (state_->thrown) {
        std::rethrow_exception(std::exchange(state_->thrown, nullptr));
    }
}
