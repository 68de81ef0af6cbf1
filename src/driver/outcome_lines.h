// The editions' words for what a working mode tells: the one place where a
// mode's notices and outcome become printed lines.
#pragma once

#include <chrono>
#include <optional>
#include <utility>

#include "driver/progress_line.h"
#include "messages/messages.h"
#include "modes/outcome.h"
#include "modes/run_events.h"

// Prints the lines that report `outcome` on the console: one line for most
// outcomes; for a decryption its verdict after "File decrypted!" (and that
// the existing file was kept); for a plain file that cannot be opened under
// the name from the crypted file, the stored name (shown_name) after it.
// A failed file step whose cause the system told gets the reason line
// (say_reason) second, right after its error.
void say_outcome(const Console& console, const ModeOutcome& outcome);

// A mode's events as the editions show them: each notice as its lines on
// the console, the flow of bytes as a ProgressLine that reads `clock`.
class ConsoleEvents final : public RunEvents {
public:
    explicit ConsoleEvents(const Console& console, ProgressClock clock = std::chrono::steady_clock::now)
        : console_(console), clock_(std::move(clock))
    {
    }

    void notice(Notice notice) override;
    void work_begins(std::optional<std::uint64_t> total) override { progress_.emplace(console_, total, clock_); }
    void advance(std::uint64_t bytes) override { progress_->advance(bytes); }
    void work_ends() override { progress_.reset(); }

private:
    Console console_;
    ProgressClock clock_;
    std::optional<ProgressLine> progress_;
};
