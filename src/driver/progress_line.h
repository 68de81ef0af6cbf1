// A progress line for a long body of work, shown on a terminal only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "messages/messages.h"

// The text of one progress line: the share done, the bytes done and in all,
// the speed and the time left when `total` is known; the bytes done and the
// speed when not. `seconds` is the time since the work began (more than 0).
std::string progress_text(Catalogue catalogue, std::uint64_t done, std::optional<std::uint64_t> total,
                          double seconds);

// Where a progress line reads the time: the steady clock in the programs,
// in tests a clock they set themselves.
using ProgressClock = std::function<std::chrono::steady_clock::time_point()>;

// Shows progress_text on `console.progress` (nothing when that is null)
// once the work has run for a second by `clock`, redrawn at most four times
// a second, each time over the line before. finish() and the destructor
// clear the line again, so that the next message starts on a clean line.
// The clock is read when the line is made and at each advance while there
// is a terminal.
class ProgressLine {
public:
    ProgressLine(const Console& console, std::optional<std::uint64_t> total,
                 ProgressClock clock = std::chrono::steady_clock::now);
    ~ProgressLine() { finish(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Counts `bytes` more as done. Cheap: without a terminal it only adds.
    void advance(std::uint64_t bytes)
    {
        done_ += bytes;
        if (console_.progress != nullptr) {
            redraw_when_due();
        }
    }
    void finish();

private:
    using Clock = std::chrono::steady_clock;

    void redraw_when_due();

    Console console_;
    ProgressClock clock_;
    std::optional<std::uint64_t> total_;
    std::uint64_t done_ = 0;
    Clock::time_point start_;
    Clock::time_point next_draw_;
    std::size_t drawn_width_ = 0;
};
