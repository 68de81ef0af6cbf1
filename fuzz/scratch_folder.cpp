/*
 * Sets up the folder pair, lists or empties it on request and removes it at the end; two free
 * functions write and read whole files as raw bytes. Failures the code checks itself end in
 * FUZZ_CHECK, while those of the directory listings are thrown.
 */
#include "scratch_folder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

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
    std::random_device random;
    // create_directory returns false for a name already taken, and the loop then draws another. So
    // base_ only ever names a folder made here, which matters because the destructor deletes it
    // with its content.
    for (int attempt = 0; attempt < 100 && base_.empty(); ++attempt) {
        const auto candidate = std::filesystem::temp_directory_path() / ("orvan-fuzz-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            base_ = candidate.string();
        }
    }
    FUZZ_CHECK(!base_.empty());
    work_ = (std::filesystem::path(base_) / "work").string();
    FUZZ_CHECK(std::filesystem::create_directory(work_));
}

ScratchFolder::~ScratchFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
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
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write error that appears only then still reaches the check.
    out.close();
    FUZZ_CHECK(!out.fail());
}

std::vector<std::uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    FUZZ_CHECK(in.is_open());
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    FUZZ_CHECK(!in.bad());
    return bytes;
}
