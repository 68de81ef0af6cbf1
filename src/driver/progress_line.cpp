/*
 * Formats the state of a long piece of work and keeps it on one terminal line. Each advance() with
 * a terminal leads to redraw_when_due(), which reads the clock, returns early until the next draw
 * is due, and otherwise prints progress_text() over the line before. The width drawn so far is
 * shared with finish(), which needs it to blank the line.
 */
#include "driver/progress_line.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Nothing is shown for work done within this time, and a line drawn stays
// for at least the redraw interval.
constexpr std::chrono::milliseconds FIRST_DRAW_AFTER{1000};
constexpr std::chrono::milliseconds REDRAW_INTERVAL{250};

// A byte count in the largest unit that leaves a number of at least 1, with
// one decimal from KiB on, and the edition's decimal point.
std::string size_text(Catalogue catalogue, double bytes)
{
    constexpr std::array<const char*, 5> UNITS = {"B", "KiB", "MiB", "GiB", "TiB"};
    std::size_t unit = 0;
    // Stops at the last unit, so larger counts just grow in TiB. 1000 stays "1000 B", while 5000
    // becomes "4.9 KiB".
    while (bytes >= 1024.0 && unit + 1 < UNITS.size()) {
        bytes /= 1024.0;
        ++unit;
    }
    std::array<char, 32> text{};
    if (unit == 0) {
        std::snprintf(text.data(), text.size(), "%.0f %s", bytes, UNITS[unit]);
    } else {
        std::snprintf(text.data(), text.size(), "%.1f %s", bytes, UNITS[unit]);
    }
    std::string result(text.data());
    std::replace(result.begin(), result.end(), '.', catalogue(Message::progress_decimal_point)[0]);
    return result;
}

// Minutes and seconds, or hours, minutes and seconds from an hour on.
std::string duration_text(double seconds)
{
    // Rounds up so that 0:00 appears only when nothing is left: 7 MiB at 2 MiB/s is 3.5 s and
    // shows as 0:04.
    const auto whole = static_cast<unsigned long>(std::ceil(std::max(seconds, 0.0)));
    std::array<char, 32> text{};
    if (whole >= 3600) {
        std::snprintf(text.data(), text.size(), "%lu:%02lu:%02lu", whole / 3600, whole / 60 % 60, whole % 60);
    } else {
        std::snprintf(text.data(), text.size(), "%lu:%02lu", whole / 60, whole % 60);
    }
    return text.data();
}

// The format comes from the catalogue and may take strings only, at most five. printf ignores the
// arguments a shorter format leaves over, and text beyond 159 bytes is cut.
std::string formatted(const char* format, const std::string& a, const std::string& b, const std::string& c = "",
                      const std::string& d = "", const std::string& e = "")
{
    std::array<char, 160> text{};
    std::snprintf(text.data(), text.size(), format, a.c_str(), b.c_str(), c.c_str(), d.c_str(), e.c_str());
    return text.data();
}

}  // namespace

std::string progress_text(Catalogue catalogue, std::uint64_t done, std::optional<std::uint64_t> total,
                          double seconds)
{
    const double speed = static_cast<double>(done) / seconds;
    const std::string speed_text = size_text(catalogue, speed);
    // A total of zero must take this way too, since the percentage below divides by it.
    if (!total || *total == 0) {
        return formatted(catalogue(Message::progress_unknown_length), size_text(catalogue, static_cast<double>(done)),
                         speed_text);
    }
    // Capping keeps the percentage at 100 or below and `*total - shown` from wrapping around. The
    // speed still counts all the bytes: 7000 of 5000 in 2 s shows 3.4 KiB/s.
    const std::uint64_t shown = std::min(done, *total);
    const unsigned long percent = static_cast<unsigned long>(shown * 100 / *total);
    std::array<char, 8> percent_text{};
    std::snprintf(percent_text.data(), percent_text.size(), "%3lu", percent);
    const std::string left =
        speed > 0 ? duration_text(static_cast<double>(*total - shown) / speed) : std::string("?");
    return formatted(catalogue(Message::progress_known_length), percent_text.data(),
                     size_text(catalogue, static_cast<double>(shown)), size_text(catalogue, static_cast<double>(*total)),
                     speed_text, left);
}

// Members are initialised in the order the class declares them: clock_ has to come before start_,
// and start_ before next_draw_.
ProgressLine::ProgressLine(const Console& console, std::optional<std::uint64_t> total, ProgressClock clock)
    : console_(console), clock_(std::move(clock)), total_(total), start_(clock_()),
      next_draw_(start_ + FIRST_DRAW_AFTER)
{
}

void ProgressLine::redraw_when_due()
{
    const Clock::time_point now = clock_();
    if (now < next_draw_) {
        return;
    }
    // Counted from this draw, not from when it was due, so a late draw is not followed by a burst
    // to catch up.
    next_draw_ = now + REDRAW_INTERVAL;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const std::string text = progress_text(console_.catalogue, done_, total_, seconds);
    // Blanks over what is left of a longer line before.
    const std::size_t width = std::max(text.size(), drawn_width_);
    std::fprintf(console_.progress, "\r%-*s", static_cast<int>(width), text.c_str());
    std::fflush(console_.progress);
    // Keeps the widest line so far, not the length of this text, so that finish() blanks
    // everything drawn.
    drawn_width_ = width;
}

void ProgressLine::finish()
{
    // Also covers a null stream, on which nothing is ever drawn, and makes a second call harmless.
    if (drawn_width_ == 0) {
        return;
    }
    std::fprintf(console_.progress, "\r%*s\r", static_cast<int>(drawn_width_), "");
    std::fflush(console_.progress);
    drawn_width_ = 0;
}
