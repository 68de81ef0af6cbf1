// The working modes and the header reading as the orvan program calls them.
// One call runs at a time, since they share one cipher state.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "driver/progress_line.h"
#include "format/plain_path.h"
#include "modes/crypted_header_reading.h"
#include "modes/outcome.h"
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

ModeOutcome call_encrypt(const char* plain, const char* crypted, const char* key, RunEvents& events);
ModeOutcome call_decrypt(const char* crypted, const char* key, PlainPath& plain, RunEvents& events);
// Wipes `authentication` (zero-terminated) as make_key_file does.
ModeOutcome call_make_key_file(std::array<char, 256>& authentication, const char* key_path, std::uint32_t length,
                               RunEvents& events);
HeaderReading call_read_header(const char* crypted, const char* key);
