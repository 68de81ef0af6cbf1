/*
 * Reads and writes files through a table of system calls, with 64 KiB buffers. InputFile::open
 * returns the owner of a descriptor; read drains the buffer before it calls the kernel, and seek
 * empties it. OutputFile::create resolves links, checks the target and opens either the target
 * itself or a temporary file beside it; write fills the buffer, flush empties it, and commit
 * closes and renames. discard, which the destructor also calls, closes what is still open and
 * removes a temporary file not yet renamed. Both classes keep only a pointer to the FileLayer, so
 * the layer must outlive them.
 */
#include "fileops/file_layer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

// These wrappers have the exact types of the FileLayer fields; ::open itself is variadic and would
// not fit its pointer.
int system_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t system_read(int fd, void* buffer, std::size_t count) { return ::read(fd, buffer, count); }
ssize_t system_write(int fd, const void* buffer, std::size_t count) { return ::write(fd, buffer, count); }
off_t system_lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int system_fstat(int fd, struct stat* info) { return ::fstat(fd, info); }
int system_close(int fd) { return ::close(fd); }
int system_rename(const char* from, const char* to) { return ::rename(from, to); }
int system_unlink(const char* path) { return ::unlink(path); }

constexpr FileLayer system_layer{system_open,  system_read,  system_write,  system_lseek,
                                 system_fstat, system_close, system_rename, system_unlink};

// The kernel's own limit on the links it follows in one lookup.
constexpr int MAX_LINK_HOPS = 40;

// Follows the chain of symbolic links that starts at `path` and returns the
// path of the file at its end, which need not exist (a dangling link names
// the file to make). Nothing when the chain loops or a link cannot be read.
std::optional<std::string> follow_links(std::string path)
{
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        struct stat info;
        // A failed lstat also ends the walk: the name may not exist yet, and the stat in create()
        // sorts out the reason.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        std::array<char, PATH_MAX> link;
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        // readlink cuts a long target without an error, so a length that fills the array counts as
        // a failure. Refusing an empty target lets front() below rely on a first character.
        if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) {
            return std::nullopt;
        }
        std::string next(link.data(), static_cast<std::size_t>(length));
        // For the path a/b with the link text c, slash is 1 and the two characters a/ go in front,
        // giving a/c.
        const std::size_t slash = path.rfind('/');
        if (next.front() != '/' && slash != std::string::npos) {
            next.insert(0, path, 0, slash + 1);  // a relative link is relative to its folder
        }
        path = std::move(next);
    }
    return std::nullopt;
}

// A name that no other run is likely to pick at the same moment; the
// exclusive open below settles any clash.
std::string random_suffix(std::uint64_t& state)
{
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t mixed = state;
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ULL;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBULL;
    mixed ^= mixed >> 31;
    std::string suffix(6, 'X');
    for (char& letter : suffix) {
        // sizeof counts the closing zero byte, so one less gives the 62 letters. A mixed value of
        // 125 gives 125 % 62 = 1, B, then 125 / 62 = 2, C, and A for the rest.
        letter = letters[mixed % (sizeof letters - 1)];
        mixed /= sizeof letters - 1;
    }
    return suffix;
}

// The longest part of the target's name taken into the temporary name, so
// that the temporary name stays within the usual 255-byte name limit.
constexpr std::size_t TEMPORARY_NAME_PART = 200;
constexpr int TEMPORARY_NAME_TRIES = 100;

}  // namespace

const FileLayer& system_file_layer() { return system_layer; }

std::optional<FileIdentity> identity_of(const char* path)
{
    struct stat info;
    if (path == nullptr || ::stat(path, &info) != 0) {
        return std::nullopt;
    }
    return FileIdentity{info.st_dev, info.st_ino};
}

// ---- InputFile -------------------------------------------------------------

InputFile::InputFile(const FileLayer& files, int fd, FileIdentity identity)
    : files_(&files), fd_(fd), identity_(identity)
{
}

// Only the unread bytes move, to the start of the new buffer: begin_ 100 and end_ 300 become 0 and
// 200. The old object is left with fd_ -1, so its destructor does not close the descriptor.
InputFile::InputFile(InputFile&& other) noexcept
    : files_(other.files_), fd_(std::exchange(other.fd_, -1)), identity_(other.identity_),
      failed_(other.failed_), begin_(0), end_(other.end_ - other.begin_)
{
    std::copy(other.buffer_.begin() + static_cast<std::ptrdiff_t>(other.begin_),
              other.buffer_.begin() + static_cast<std::ptrdiff_t>(other.end_), buffer_.begin());
}

InputFile::~InputFile()
{
    if (fd_ >= 0) {
        files_->close(fd_);
    }
}

std::optional<InputFile> InputFile::open(const FileLayer& files, const char* path, Access access)
{
    if (path == nullptr || *path == '\0') {
        return std::nullopt;
    }
    const int flags = (access == Access::read ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY;
    const int fd = files.open(path, flags, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info;
    // A directory can be opened for reading without an error, so it is refused here. fstat asks
    // about the descriptor, so the identity is that of the file really opened, even if the path
    // changes meanwhile.
    if (files.fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        files.close(fd);
        return std::nullopt;
    }
    return InputFile(files, fd, FileIdentity{info.st_dev, info.st_ino});
}

std::size_t InputFile::read(std::span<std::uint8_t> out)
{
    // One read call never asks for more than this, whatever the caller's buffer.
    constexpr std::size_t LARGEST_READ = std::size_t{1} << 30;
    std::size_t got = 0;
    while (!failed_ && got < out.size()) {
        if (begin_ < end_) {
            const std::size_t count = std::min(end_ - begin_, out.size() - got);
            std::memcpy(out.data() + got, buffer_.data() + begin_, count);
            begin_ += count;
            got += count;
            continue;
        }
        // A request as large as the buffer skips it and goes straight to the caller.
        const std::size_t wanted = out.size() - got;
        // With 100000 bytes wanted and the buffer empty, the call goes direct. If it yields 50000,
        // the other 50000 are fewer than 65536 and come through the buffer, where a full read
        // leaves 15536 for the next call.
        const bool direct = wanted >= buffer_.size();
        std::uint8_t* target = direct ? out.data() + got : buffer_.data();
        const std::size_t count = direct ? std::min(wanted, LARGEST_READ) : buffer_.size();
        const ssize_t result = files_->read(fd_, target, count);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            failed_ = true;
            break;
        }
        if (result == 0) {
            break;
        }
        if (direct) {
            got += static_cast<std::size_t>(result);
        } else {
            begin_ = 0;
            end_ = static_cast<std::size_t>(result);
        }
    }
    return got;
}

bool InputFile::seek(std::uint64_t position)
{
    // The kernel's position is ahead of the reader by the buffered bytes, so these are dropped
    // before a move. The range check comes before lseek because a position above off_t's maximum
    // would not survive the cast.
    begin_ = end_ = 0;
    if (failed_ || position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
        files_->lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) {
        failed_ = true;
        return false;
    }
    return true;
}

std::optional<std::uint64_t> InputFile::regular_size() const
{
    struct stat info;
    if (files_->fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

// ---- OutputFile ------------------------------------------------------------

OutputFile::OutputFile(const FileLayer& files, int fd, std::string final_path,
                       std::string temporary_path)
    : files_(&files), fd_(fd), final_path_(std::move(final_path)),
      temporary_path_(std::move(temporary_path))
{
}

// The old object keeps neither descriptor nor temporary name, so its destructor cannot close or
// unlink what the new one owns. The name is exchanged because a moved-from string need not be
// empty.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : files_(other.files_), fd_(std::exchange(other.fd_, -1)), failed_(other.failed_),
      final_path_(std::move(other.final_path_)),
      temporary_path_(std::exchange(other.temporary_path_, std::string())), used_(other.used_)
{
    std::copy_n(other.buffer_.begin(), used_, buffer_.begin());
}

OutputFile::~OutputFile() { discard(); }

// Each member is cleared as it is released, so a second call does nothing. Bytes still in the
// buffer are dropped, not written.
void OutputFile::discard()
{
    if (fd_ >= 0) {
        files_->close(std::exchange(fd_, -1));
    }
    if (!temporary_path_.empty()) {
        files_->unlink(temporary_path_.c_str());
        temporary_path_.clear();
    }
}

std::optional<OutputFile> OutputFile::create(const FileLayer& files, const char* target)
{
    if (target == nullptr || *target == '\0') {
        return std::nullopt;
    }
    const std::optional<std::string> final_path = follow_links(target);
    if (!final_path || final_path->back() == '/') {
        return std::nullopt;
    }
    constexpr int write_flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;

    std::optional<mode_t> kept_mode;
    struct stat info;
    if (::stat(final_path->c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            return std::nullopt;
        }
        // An existing file must accept opening for writing, as it would
        // when written in place; a regular one is only tried, then replaced.
        const int fd = files.open(final_path->c_str(), write_flags, 0);
        if (fd < 0) {
            return std::nullopt;
        }
        // The file may have been replaced between stat and this open, so type and mode are read
        // again from the descriptor.
        if (files.fstat(fd, &info) != 0) {
            files.close(fd);
            return std::nullopt;
        }
        if (!S_ISREG(info.st_mode)) {
            return OutputFile(files, fd, std::string(), std::string());
        }
        files.close(fd);
        // Only the nine permission bits are carried over, not the set-user-ID, set-group-ID and
        // sticky bits.
        kept_mode = info.st_mode & 0777;
    } else if (errno != ENOENT) {
        return std::nullopt;
    }

    const std::size_t slash = final_path->rfind('/');
    // The temporary file shares the target's folder because rename cannot cross file systems. For
    // a bare name the folder is empty, which means the current one.
    const std::string folder = slash == std::string::npos ? std::string() : final_path->substr(0, slash + 1);
    const std::string name = final_path->substr(folder.size(), TEMPORARY_NAME_PART);

    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t state = static_cast<std::uint64_t>(now.tv_nsec) ^
                          (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                          (static_cast<std::uint64_t>(::getpid()) << 48);
    for (int attempt = 0; attempt < TEMPORARY_NAME_TRIES; ++attempt) {
        std::string temporary = folder + "." + name + "." + random_suffix(state);
        // O_EXCL makes the open fail when the name is taken, so an existing file is not written
        // over. The umask reduces 0666 for a new target; an old target's mode is put back by
        // fchmod, which ignores the umask.
        const int fd = files.open(temporary.c_str(), write_flags | O_CREAT | O_EXCL, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return std::nullopt;
        }
        OutputFile file(files, fd, *final_path, std::move(temporary));
        if (kept_mode && ::fchmod(fd, *kept_mode) != 0) {
            return std::nullopt;  // the destructor removes the temporary file
        }
        return file;
    }
    return std::nullopt;
}

bool OutputFile::flush()
{
    // One write call never hands over more than this.
    constexpr std::size_t LARGEST_WRITE = std::size_t{1} << 30;
    const std::uint8_t* next = buffer_.data();
    std::size_t left = used_;
    used_ = 0;
    while (left > 0) {
        const ssize_t result = files_->write(fd_, next, std::min(left, LARGEST_WRITE));
        if (result < 0 && errno == EINTR) {
            continue;
        }
        // A write may take only part: if 60000 of 65536 bytes are taken, 5536 are left for the
        // next round. A result of 0 counts as a failure, or the loop might never end.
        if (result <= 0) {
            failed_ = true;
            return false;
        }
        next += result;
        left -= static_cast<std::size_t>(result);
    }
    return true;
}

bool OutputFile::write(std::span<const std::uint8_t> bytes)
{
    if (fd_ < 0) {
        failed_ = true;
    }
    while (!failed_ && !bytes.empty()) {
        // A full buffer is flushed at once, so there is room here and count is at least 1.
        const std::size_t count = std::min(buffer_.size() - used_, bytes.size());
        std::memcpy(buffer_.data() + used_, bytes.data(), count);
        used_ += count;
        bytes = bytes.subspan(count);
        if (used_ == buffer_.size()) {
            flush();
        }
    }
    return !failed_;
}

bool OutputFile::commit()
{
    if (fd_ < 0) {
        return false;
    }
    bool complete = !failed_ && flush();
    // Some file systems report a write error only at close, so its result counts and the rename
    // waits for it. The descriptor is closed even when the flush failed.
    if (files_->close(std::exchange(fd_, -1)) != 0) {
        complete = false;
    }
    if (!temporary_path_.empty()) {
        if (complete && files_->rename(temporary_path_.c_str(), final_path_.c_str()) != 0) {
            complete = false;
        }
        if (complete) {
            // After the rename the temporary name is gone; clearing it keeps discard() from trying
            // to unlink it.
            temporary_path_.clear();
        }
    }
    failed_ = !complete;
    discard();
    return complete;
}
