// The local clock on Windows: the system's time zone with its daylight-saving
// rule for the date, as GetLocalTime() reads it.
#include <ctime>

#include <windows.h>

#include "fileops/offset_generator.h"

namespace {

// FILETIME counts 100 ns steps since 1601-01-01 00:00:00.
constexpr std::int64_t STEPS_PER_SECOND = 10'000'000;
constexpr std::int64_t SECONDS_1601_TO_1970 = 11'644'473'600;

}  // namespace

std::int64_t local_clock_seconds(std::time_t now)
{
    const std::uint64_t steps = static_cast<std::uint64_t>((static_cast<std::int64_t>(now) + SECONDS_1601_TO_1970) * STEPS_PER_SECOND);
    FILETIME universal{static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
    SYSTEMTIME universal_parts;
    SYSTEMTIME local_parts;
    FILETIME local;
    if (!::FileTimeToSystemTime(&universal, &universal_parts) ||
        !::SystemTimeToTzSpecificLocalTime(nullptr, &universal_parts, &local_parts) ||
        !::SystemTimeToFileTime(&local_parts, &local)) {
        return now;
    }
    const auto local_steps = static_cast<std::int64_t>((static_cast<std::uint64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime);
    return local_steps / STEPS_PER_SECOND - SECONDS_1601_TO_1970;
}
