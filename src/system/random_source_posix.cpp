// The random source on Linux: the kernel's, through getrandom().
#include <cerrno>

#include <sys/random.h>

#include "system/random_source.h"

bool system_random_bytes(std::span<std::uint8_t> bytes)
{
    std::size_t filled = 0;
    // getrandom() may hand over fewer bytes than asked, so each turn asks only for the rest; an
    // empty span skips the loop and counts as success.
    while (filled < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}
