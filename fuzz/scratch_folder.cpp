#include "scratch_folder.h"

#include <array>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "fuzz_check.h"

namespace {

std::set<std::string> entries_of(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace

ScratchFolder::ScratchFolder()
{
    std::string pattern = "/tmp/orvan-fuzz-XXXXXX";
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    base_ = pattern;
    work_ = base_ + "/work";
    FUZZ_CHECK(std::filesystem::create_directory(work_));
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
}

std::set<std::string> ScratchFolder::work_entries() const { return entries_of(work_); }

std::set<std::string> ScratchFolder::base_entries() const { return entries_of(base_); }

void ScratchFolder::clear() const
{
    for (const auto& entry : std::filesystem::directory_iterator(work_)) {
        std::filesystem::remove_all(entry.path());
    }
}

void write_file(const std::string& path, std::span<const std::uint8_t> bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0);
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        FUZZ_CHECK(written > 0);
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    FUZZ_CHECK(::close(fd) == 0);
}

std::vector<std::uint8_t> read_file(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 1 << 16> chunk;
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        FUZZ_CHECK(got >= 0);
        if (got == 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
    FUZZ_CHECK(::close(fd) == 0);
    return bytes;
}
