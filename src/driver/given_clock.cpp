// With ORVAN_GIVEN_CLOCK_STEP, a number of milliseconds in decimal, each
// reading of the clock is that much later than the one before, the first
// at the clock's zero; without it, or with anything but such a number, the
// steady clock.
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "driver/program_clock.h"

ProgressClock program_clock()
{
    const char* text = std::getenv("ORVAN_GIVEN_CLOCK_STEP");
    if (text == nullptr || *text == '\0' || std::strspn(text, "0123456789") != std::strlen(text) ||
        std::strlen(text) > 6) {
        return std::chrono::steady_clock::now;
    }
    const std::chrono::milliseconds step(std::strtol(text, nullptr, 10));
    return [step, readings = 0L]() mutable { return std::chrono::steady_clock::time_point{} + step * readings++; };
}
