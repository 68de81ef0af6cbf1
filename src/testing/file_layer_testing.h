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
#include "testing/faulty_file_layer.h"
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

// The faulty file layer with reads that deliver `budget` bytes in all and
// then fail with EIO, and no other fault. One such layer at a time: the
// faults are shared.
inline FileLayer reads_that_fail_after(std::size_t budget)
{
    const FileLayer& files = faulty_file_layer();
    faults().read_budget = budget;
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
