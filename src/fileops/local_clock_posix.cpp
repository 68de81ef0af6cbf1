// The local clock on POSIX systems: the zone of TZ or of the system.
#include <ctime>

#include "fileops/offset_generator.h"

std::int64_t local_clock_seconds(std::time_t now)
{
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        return now;
    }
    return static_cast<std::int64_t>(now) + local.tm_gmtoff;
}
