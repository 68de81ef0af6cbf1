/*
 * Supplies a monotonic clock, which changes to the system time cannot move.
 */
#include "driver/program_clock.h"

#include <chrono>

ProgressClock program_clock()
{
    return std::chrono::steady_clock::now;
}
