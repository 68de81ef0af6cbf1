// The file layer: every open, read, write, rename and close of the working
// modes goes through a FileLayer, so that tests can make any one of them fail.
// On top of it: InputFile (buffered reading) and OutputFile (the output rule:
// a complete new file or no change at all).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

// The system calls the file layer makes. Each entry behaves like the POSIX
// call of its name (return value and errno).
struct FileLayer {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* buffer, std::size_t count);
    ssize_t (*write)(int fd, const void* buffer, std::size_t count);
    off_t (*lseek)(int fd, off_t offset, int whence);
    int (*fstat)(int fd, struct stat* info);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
};

// The operating system's own calls.
const FileLayer& system_file_layer();

// Which file a path names, links followed.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at `path`, or nothing when no file is there.
std::optional<FileIdentity> identity_of(const char* path);

// An open file read through a buffer. Closed when destroyed.
class InputFile {
public:
    enum class Access { read, read_write };

    // Opens an existing file; nothing when it cannot be opened with the
    // requested access (read_write never truncates or creates). An empty
    // path fails.
    static std::optional<InputFile> open(const FileLayer& files, const char* path,
                                         Access access = Access::read);

    // Fills `buffer` as far as the file goes and returns the byte count.
    // A count short of the buffer means the end of the file was reached or a
    // read failed; failed() tells which. After a failure every read returns 0.
    std::size_t read(std::span<std::uint8_t> buffer);
    bool failed() const { return failed_; }

    // Moves to an absolute position; false (and failed()) when the file
    // cannot seek there.
    bool seek(std::uint64_t position);

    // The size of a regular file; nothing for a device, FIFO or the like.
    std::optional<std::uint64_t> regular_size() const;

    FileIdentity identity() const;

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    InputFile(const InputFile&) = delete;
    ~InputFile();

private:
    InputFile(const FileLayer& files, int fd);

    const FileLayer* files_;
    int fd_;
    bool failed_ = false;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::array<std::uint8_t, 1 << 16> buffer_;
};

// A file being written by the output rule. A target that does not exist or
// is a regular file is written under a temporary name in the target's folder
// and renamed over the target (the file a link points to, the link staying)
// by commit(); until then, and if anything fails, the target is untouched and
// the temporary file is removed. Any other existing target (a device, a FIFO)
// is written in place.
class OutputFile {
public:
    // Nothing when the target cannot be opened for writing (a missing folder,
    // a directory, an empty path).
    static std::optional<OutputFile> create(const FileLayer& files, const char* target);

    // Appends `bytes`. False once any write has failed; later calls then do
    // nothing, and commit() fails.
    bool write(std::span<const std::uint8_t> bytes);

    // Writes out the buffer, closes the file and puts it in place. False when
    // any of it failed: the target is then as it was before create() and no
    // temporary file is left.
    bool commit();

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    ~OutputFile();

private:
    OutputFile(const FileLayer& files, int fd, std::string final_path, std::string temporary_path);

    const FileLayer* files_;
    int fd_;
    bool failed_ = false;
    std::string final_path_;      // where commit() renames to; empty when written in place
    std::string temporary_path_;  // removed on failure; empty when written in place
    std::size_t used_ = 0;
    std::array<std::uint8_t, 1 << 16> buffer_;
};
