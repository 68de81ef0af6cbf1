// The random source of the browser build: the page's crypto.getRandomValues,
// which emscripten's getentropy() calls, at most 256 bytes at a time.
#include <algorithm>
#include <cstddef>

#include <unistd.h>

#include "system/random_source.h"

bool system_random_bytes(std::span<std::uint8_t> bytes)
{
    constexpr std::size_t most_at_once = 256;
    for (std::size_t filled = 0; filled < bytes.size();) {
        const std::size_t count = std::min(most_at_once, bytes.size() - filled);
        if (::getentropy(bytes.data() + filled, count) != 0) {
            return false;
        }
        filled += count;
    }
    return true;
}
