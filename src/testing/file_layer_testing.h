// Helpers for unit tests that work on real files: a fresh folder per test,
// removed with everything in it afterwards, whole-file reads and writes, and
// a console whose lines can be read back.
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

#include "messages/messages.h"
#include "system/file_layer.h"
#include "testing/temporary_stream_testing.h"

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

class ScratchFolder {
public:
    ScratchFolder()
    {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = std::filesystem::temp_directory_path() / ("orvan-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(path_)) {
                return;
            }
        }
        throw std::runtime_error("cannot make a scratch folder");
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The path of `name` inside the folder.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

    // The names of everything in the folder (hidden ones included).
    std::set<std::string> names() const
    {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            found.insert(entry.path().filename().string());
        }
        return found;
    }

private:
    std::filesystem::path path_;
};

inline std::vector<std::uint8_t> read_whole_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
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

// A console of the given edition that writes into a temporary file.
class CapturedConsole {
public:
    explicit CapturedConsole(Catalogue catalogue = english_text) : stream_(private_temporary_stream()), catalogue_(catalogue)
    {
        if (stream_ == nullptr) {
            throw std::runtime_error("cannot make a temporary file for the console");
        }
    }
    ~CapturedConsole() { std::fclose(stream_); }
    CapturedConsole(const CapturedConsole&) = delete;
    CapturedConsole& operator=(const CapturedConsole&) = delete;

    Console console() const { return Console{stream_, catalogue_}; }

    // Everything written so far.
    std::string text() const
    {
        std::fflush(stream_);
        const long end = std::ftell(stream_);
        std::string all(static_cast<std::size_t>(end), '\0');
        std::rewind(stream_);
        const std::size_t got = std::fread(all.data(), 1, all.size(), stream_);
        all.resize(got);
        std::fseek(stream_, 0, SEEK_END);
        return all;
    }

    // The text of `id` in this edition, as one printed line.
    std::string line(Message id) const { return std::string(catalogue_(id)) + "\n"; }

private:
    std::FILE* stream_;
    Catalogue catalogue_;
};
