// The random source on Windows: the system's preferred generator, through
// BCryptGenRandom().
#include <limits>

#include <windows.h>
#include <bcrypt.h>

#include "system/random_source.h"

bool system_random_bytes(std::span<std::uint8_t> bytes)
{
    if (bytes.size() > std::numeric_limits<ULONG>::max()) {
        return false;
    }
    const NTSTATUS status = ::BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                              BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    return status >= 0;
}
