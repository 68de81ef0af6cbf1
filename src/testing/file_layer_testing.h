// Helpers for unit tests that work on real files: what the systems have and
// lack, file layers whose reads fail, and, through the headers it includes,
// the scratch folder and the captured console.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "system/file_layer.h"
#include "testing/captured_console.h"
#include "testing/scratch_folder.h"

// What the systems the tests run on have and lack.
#ifdef _WIN32
inline constexpr bool ON_WINDOWS = true;
inline constexpr const char* NULL_DEVICE = "NUL";
#else
inline constexpr bool ON_WINDOWS = false;
inline constexpr const char* NULL_DEVICE = "/dev/null";
#endif
#ifdef __EMSCRIPTEN__
inline constexpr bool IN_BROWSER_BUILD = true;
#else
inline constexpr bool IN_BROWSER_BUILD = false;
#endif

// Skips the rest of a test where Windows lacks the means it needs (FIFOs,
// /dev/full, symbolic links for every user, file-size limits), saying so.
#define SKIP_ON_WINDOWS(missing)                                   \
    if (ON_WINDOWS) {                                              \
        GTEST_SKIP() << "Windows has no " << missing;              \
    }

// The same for the browser build, whose files live in memory (no /dev/full)
// and whose clock is the browser's (no TZ).
#define SKIP_IN_BROWSER_BUILD(missing)                             \
    if (IN_BROWSER_BUILD) {                                        \
        GTEST_SKIP() << "the browser build has no " << missing;    \
    }

// Gives the file `existing` the second name `name`: a symbolic link, or on
// Windows, where making one takes a privilege, a hard link.
inline void give_second_name(const std::string& existing, const std::string& name)
{
    if (ON_WINDOWS) {
        std::filesystem::create_hard_link(existing, name);
    } else {
        std::filesystem::create_symlink(existing, name);
    }
}

namespace file_layer_testing_detail {
inline std::size_t read_budget = 0;

inline ssize_t read_within_budget(int fd, void* buffer, std::size_t count)
{
    if (read_budget == 0) {
        errno = EIO;
        return -1;
    }
    const ssize_t got = system_file_layer().read(fd, buffer, std::min(count, read_budget));
    if (got > 0) {
        read_budget -= static_cast<std::size_t>(got);
    }
    return got;
}
}  // namespace file_layer_testing_detail

// The system's calls, but reads that deliver `budget` bytes in all and then
// fail with EIO. One such layer at a time: the budget is shared.
inline FileLayer reads_that_fail_after(std::size_t budget)
{
    file_layer_testing_detail::read_budget = budget;
    FileLayer files = system_file_layer();
    files.read = file_layer_testing_detail::read_within_budget;
    return files;
}

// `count` bytes that differ from their neighbours and repeat only every 251.
inline std::vector<std::uint8_t> pattern_bytes(std::size_t count, std::uint8_t seed = 0)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t n = 0; n < count; ++n) {
        bytes[n] = static_cast<std::uint8_t>((n % 251) * 7 + seed);
    }
    return bytes;
}
