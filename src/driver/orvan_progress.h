// The orvan program's progress line over all files of a run: files done,
// bytes, speed and time left, on standard error when it is a terminal.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "driver/orvan_texts.h"
#include "messages/messages.h"

// Draws on `terminal` (nothing when null) once the run has taken more than
// a second, at most four times a second, over the line before; clear()
// removes the line, so that a message starts on a clean line.
class RunProgress {
public:
    // `bytes_done`: the bytes the modes have done, counted as they go.
    RunProgress(std::FILE* terminal, OrvanCatalogue texts, Catalogue edition_texts, std::size_t files,
                std::optional<std::uint64_t> total_bytes, const std::atomic<std::uint64_t>& bytes_done);
    ~RunProgress() { clear(); }
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

    void file_done();
    void redraw_when_due();
    void clear();

private:
    using Clock = std::chrono::steady_clock;

    std::FILE* terminal_;
    OrvanCatalogue texts_;
    Catalogue edition_texts_;
    std::size_t files_;
    std::optional<std::uint64_t> total_bytes_;
    const std::atomic<std::uint64_t>& bytes_done_;
    std::size_t files_done_ = 0;
    Clock::time_point start_;
    Clock::time_point next_draw_;
    int drawn_width_ = 0;
};
