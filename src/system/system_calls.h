// The operating system's calls as the file layer makes them, and what the
// system tells of a path. Each system's platform file
// (platform_files_posix.cpp, platform_files_windows.cpp; the build picks one)
// defines the functions declared here, with those of platform_files.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

// The system calls the file layer makes. Each entry behaves like the POSIX
// call of its name (return value and errno); renameat with `replace` false
// behaves like renameat2 with RENAME_NOREPLACE. On Windows the folder
// arguments are -1 and the names whole paths. A test copies
// system_file_layer() and replaces the entries it wants to fail or watch.
struct FileLayer {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*openat)(int folder, const char* name, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* buffer, std::size_t count);
    ssize_t (*write)(int fd, const void* buffer, std::size_t count);
    off_t (*lseek)(int fd, off_t offset, int whence);
    int (*fstat)(int fd, struct stat* info);
    int (*close)(int fd);
    int (*renameat)(int from_folder, const char* from, int to_folder, const char* to, bool replace);
    int (*unlinkat)(int folder, const char* name, int flags);
    int (*fdatasync)(int fd);
    int (*fsync)(int fd);
    int (*fchmod)(int fd, mode_t mode);
    int (*linkat)(int from_folder, const char* from, int to_folder, const char* to, int flags);
    int (*dup)(int fd);
};

// The operating system's own calls.
const FileLayer& system_file_layer();

// Which file a path names, links followed.
struct FileIdentity {
    std::uint64_t device;  // the device number, or on Windows the volume's serial number
    std::uint64_t file;    // the inode number, or on Windows the file index
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at `path`, or nothing when no file is there (or
// the path cannot be looked up).
std::optional<FileIdentity> identity_of(const char* path);

// Whether anything (a file, a folder, a link, also one that leads nowhere)
// has the name `path`; true also when the system cannot tell.
bool name_exists(const char* path);
