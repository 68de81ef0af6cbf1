// A private folder for the files of one fuzzing process: <base>/work inside
// a fresh base folder in the system's temporary folder, removed with
// everything in it at the end.
// Whatever a run creates in the work folder can be listed and cleared, and
// the base folder shows whether anything appeared beside the work folder.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& base() const { return base_; }
    const std::string& work() const { return work_; }

    // The names in the work folder, and in the base folder.
    std::set<std::string> work_entries() const;
    std::set<std::string> base_entries() const;

    // Removes everything in the work folder.
    void clear() const;

private:
    std::string base_;
    std::string work_;
};

// Writes `bytes` as the whole content of the file at `path`.
void write_file(const std::string& path, std::span<const std::uint8_t> bytes);

// The whole content of the file at `path`.
std::vector<std::uint8_t> read_file(const std::string& path);
