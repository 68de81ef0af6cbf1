/*
 * Adds a mode's bytes to a shared atomic counter and drives a progress line when a progress stream
 * is set.
 */
#include "driver/orvan_events.h"


void CountingEvents::work_begins(std::optional<std::uint64_t> total)
{
    if (console_ != nullptr && console_->progress != nullptr) {
        progress_.emplace(*console_, total);
    }
}

void CountingEvents::advance(std::uint64_t bytes)
{
    done_.fetch_add(bytes, std::memory_order_relaxed);
    if (progress_) {
        progress_->advance(bytes);
    }
}
