#include "system/secret_memory.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>
#endif
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace {

// Global state, with the signal-cleanup registry of the platform files; only
// tests set it, every program run leaves it nullptr.
WipeObserver wipe_observer = nullptr;

}  // namespace

void secure_wipe(void* data, std::size_t size)
{
    if (wipe_observer != nullptr) {
        wipe_observer(data, size);
    }
#if defined(_WIN32)
    SecureZeroMemory(data, size);
#elif defined(ORVAN_HAVE_EXPLICIT_BZERO)
    explicit_bzero(data, size);
#else
    // Stores through a volatile pointer are observable behaviour: the
    // compiler must make every one of them.
    volatile unsigned char* byte = static_cast<volatile unsigned char*>(data);
    for (std::size_t n = 0; n < size; ++n) {
        byte[n] = 0;
    }
#endif
}

void keep_memory_private()
{
#if !defined(_WIN32)
    const struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
#endif
#if defined(__linux__)
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

void blank_argument(char* argument)
{
    secure_wipe(argument, std::strlen(argument));
}

void observe_wipes(WipeObserver observer)
{
    wipe_observer = observer;
}
