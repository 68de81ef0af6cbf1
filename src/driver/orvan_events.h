// What the orvan program takes from a working mode while it works.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "driver/progress_line.h"
#include "modes/run_events.h"

// A mode's events as the orvan program takes them: the bytes done counted
// into `done` (read by another thread), and with a `console` whose
// progress stream is set, the mode's own progress line; notices are not
// shown, the outcome says what counts.
class CountingEvents final : public RunEvents {
public:
    CountingEvents(std::atomic<std::uint64_t>& done, const Console* console) : done_(done), console_(console) {}

    void work_begins(std::optional<std::uint64_t> total) override;
    void advance(std::uint64_t bytes) override;
    void work_ends() override { progress_.reset(); }

private:
    std::atomic<std::uint64_t>& done_;
    const Console* console_;
    std::optional<ProgressLine> progress_;
};
