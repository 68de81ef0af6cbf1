// Keeping secrets no longer in memory than their work needs them: wiping that
// the compiler may not leave out, core dumps off, and the process's argument
// memory. What differs between POSIX and Windows stays inside these functions.
#pragma once

#include <cstddef>

// Sets the `size` bytes at `data` to zero with stores the compiler keeps even
// when nothing reads the bytes afterwards.
void secure_wipe(void* data, std::size_t size);

// Wipes `object` with secure_wipe when the scope ends, however it ends.
template <class T>
class WipedOnExit {
public:
    explicit WipedOnExit(T& object) : object_(object) {}
    ~WipedOnExit() { secure_wipe(&object_, sizeof(T)); }
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;

private:
    T& object_;
};

// Keeps this process's memory to itself for good: core dumps off, so that no
// secret it holds can land in a core file, and on Linux the process marked
// not dumpable, so that no other process of the same user can attach to it
// or read its memory (its /proc/<pid> entries then belong to root). Windows
// writes no core files, and its debugging rights are the system's; nothing
// to do there.
void keep_memory_private();

// Overwrites the bytes of one program argument (up to its terminating zero)
// with zero bytes in the process's own argument memory. On POSIX systems that
// memory is what the process list shows (ps, /proc/<pid>/cmdline), so the
// argument disappears from it. On Windows the system keeps a copy of the
// command line of its own, which this cannot reach: only the program's copy
// is wiped, and the process list still shows the argument.
void blank_argument(char* argument);

// A test hook: `observer` is called with each region that secure_wipe is
// about to wipe, while the region still holds its bytes; nullptr removes it.
using WipeObserver = void (*)(const void* data, std::size_t size);
void observe_wipes(WipeObserver observer);
