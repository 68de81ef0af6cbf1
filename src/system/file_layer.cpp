#include "system/file_layer.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <utility>

#include "system/background_task.h"
#include "system/platform_files.h"
#include "system/secret_memory.h"

namespace {

// The longest part of the target's name taken into the temporary name, so
// that the temporary name stays within the usual 255-byte name limit.
// What the temporary name adds to it (1 + 15 + 6 bytes) tells whoever finds
// it after a kill what it is.
constexpr std::size_t TEMPORARY_NAME_PART = 200;
constexpr int TEMPORARY_NAME_TRIES = 100;

// The length of the longest start of `text` of at most `limit` bytes that
// ends between two characters of UTF-8, as Windows needs its names.
std::size_t utf8_prefix_length(const std::string& text, std::size_t limit)
{
    std::size_t length = std::min(text.size(), limit);
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    return length;
}

// The bits a new file of that mode starts from, before the umask.
unsigned new_file_bits(NewFileMode mode) { return mode == NewFileMode::private_key ? 0600 : 0666; }

// Sets the permission bits of an open file exactly (no umask); Windows has
// none, and its fchmod does nothing.
bool set_permission_bits(const FileLayer& files, int handle, unsigned bits)
{
    return files.fchmod(handle, static_cast<mode_t>(bits)) == 0;
}

// A name that no other run is likely to pick at the same moment; the
// exclusive creation settles any clash.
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
        letter = letters[mixed % (sizeof letters - 1)];
        mixed /= sizeof letters - 1;
    }
    return suffix;
}

std::uint64_t name_seed(const void* where)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) ^
           reinterpret_cast<std::uintptr_t>(where);
}

}  // namespace

// ---- InputFile -------------------------------------------------------------

InputFile::InputFile(const FileLayer& files, int fd, FileIdentity identity, FileRole role)
    : files_(&files), fd_(fd), identity_(identity), role_(role)
{
}

InputFile::InputFile(InputFile&& other) noexcept
    : files_(other.files_), fd_(std::exchange(other.fd_, -1)), identity_(other.identity_), role_(other.role_),
      failure_(other.failure_), delivered_(other.delivered_), begin_(0), end_(other.end_ - other.begin_)
{
    std::copy(other.buffer_.begin() + static_cast<std::ptrdiff_t>(other.begin_),
              other.buffer_.begin() + static_cast<std::ptrdiff_t>(other.end_), buffer_.begin());
}

// The buffers are wiped because they hold key material: the key file's
// bytes, the parameter file's authentication, a new key file's last bytes.
InputFile::~InputFile()
{
    if (fd_ >= 0) {
        files_->close(fd_);
    }
    secure_wipe(buffer_.data(), buffer_.size());
}

bool names_one_of(const char* path, std::initializer_list<std::optional<FileIdentity>> files)
{
    const std::optional<FileIdentity> target = identity_of(path);
    return target && std::find(files.begin(), files.end(), target) != files.end();
}

Result<InputFile> InputFile::open(const FileLayer& files, const char* path, Accept accept, FileRole role)
{
    if (path == nullptr || *path == '\0') {
        return SystemError{ENOENT, role};
    }
    const Result<int> opened = open_for_reading(files, path, accept != Accept::any_file);
    if (!opened) {
        return SystemError{opened.error().number, role};
    }
    const int fd = *opened;
    struct stat info;
    int error = 0;  // stays 0 for a kind of file refused: no error of the system's
    std::optional<FileIdentity> identity;
    if (files.fstat(fd, &info) != 0) {
        error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
    } else if (accept == Accept::any_file || readable_by_position(files, fd, info)) {
        identity = identity_of_handle(files, fd);
        error = identity ? 0 : errno;
    }
    if (!identity) {
        files.close(fd);
        return SystemError{error, role};
    }
    return InputFile(files, fd, *identity, role);
}

SystemError InputFile::fail(int number)
{
    failure_ = SystemError{number, role_};
    return *failure_;
}

Result<std::size_t> InputFile::read_once(std::uint8_t* target, std::size_t count)
{
    // One read call never asks for more than this, whatever the caller's buffer.
    constexpr std::size_t LARGEST_READ = std::size_t{1} << 30;
    for (;;) {
        const ssize_t result = files_->read(fd_, target, std::min(count, LARGEST_READ));
        if (result >= 0) {
            return static_cast<std::size_t>(result);
        }
        if (errno != EINTR) {
            return fail(errno);
        }
    }
}

Result<std::size_t> InputFile::read_unbuffered(std::span<std::uint8_t> out)
{
    if (failure_) {
        return *failure_;
    }
    std::size_t got = 0;
    while (got < out.size()) {
        const Result<std::size_t> count = read_once(out.data() + got, out.size() - got);
        if (!count) {
            return count.error();
        }
        if (*count == 0) {
            break;
        }
        got += *count;
    }
    delivered_ += got;
    return got;
}

Result<std::size_t> InputFile::read(std::span<std::uint8_t> out)
{
    if (failure_) {
        return *failure_;
    }
    std::size_t got = 0;
    while (got < out.size()) {
        if (begin_ < end_) {
            const std::size_t count = std::min(end_ - begin_, out.size() - got);
            std::memcpy(out.data() + got, buffer_.data() + begin_, count);
            begin_ += count;
            got += count;
            continue;
        }
        // A request as large as the buffer skips it and goes straight to the caller.
        const std::size_t wanted = out.size() - got;
        const bool direct = wanted >= buffer_.size();
        std::uint8_t* target = direct ? out.data() + got : buffer_.data();
        const Result<std::size_t> count = read_once(target, direct ? wanted : buffer_.size());
        if (!count) {
            return count.error();
        }
        if (*count == 0) {
            break;
        }
        if (direct) {
            got += *count;
        } else {
            begin_ = 0;
            end_ = *count;
        }
    }
    delivered_ += got;
    return got;
}

Result<void> InputFile::seek(std::uint64_t position)
{
    begin_ = end_ = 0;
    if (failure_) {
        return *failure_;
    }
    if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        return fail(EOVERFLOW);
    }
    if (files_->lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) {
        return fail(errno);
    }
    return {};
}

std::optional<std::uint64_t> InputFile::regular_size() const
{
    struct stat info;
    if (files_->fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::optional<InputFile::Version> InputFile::version() const
{
    struct stat info;
    if (files_->fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return Version{static_cast<std::uint64_t>(info.st_size), change_time_of(fd_, info)};
}

// ---- OutputFile ------------------------------------------------------------

OutputFile::OutputFile(const FileLayer& files, int fd, std::string final_name, FileRole role)
    : files_(&files), fd_(fd), role_(role), final_name_(std::move(final_name)), name_state_(name_seed(this))
{
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : files_(other.files_), fd_(std::exchange(other.fd_, -1)), role_(other.role_), failure_(other.failure_),
      target_existed_(other.target_existed_), rewritable_in_place_(other.rewritable_in_place_),
      start_(other.start_), replace_(other.replace_),
      bits_at_commit_(other.bits_at_commit_),
      final_name_(std::move(other.final_name_)), folder_(std::exchange(other.folder_, OutputFolder{})),
      temporary_name_(std::exchange(other.temporary_name_, std::string())),
      guard_(std::exchange(other.guard_, -1)), name_state_(other.name_state_),
      handed_over_(other.handed_over_), flushed_ahead_to_(other.flushed_ahead_to_),
      flush_ahead_(std::move(other.flush_ahead_)), used_(other.used_)
{
    std::copy_n(other.buffer_.begin(), used_, buffer_.begin());
}

OutputFile::~OutputFile()
{
    discard();
    close_folder(*files_, folder_);
    secure_wipe(buffer_.data(), buffer_.size());
}

void OutputFile::discard()
{
    (void)finish_flush_ahead();  // its job uses the descriptor; a failure no longer matters
    if (fd_ >= 0) {
        files_->close(std::exchange(fd_, -1));
    }
    if (!temporary_name_.empty()) {
        remove_name(*files_, folder_, temporary_name_);
        temporary_name_.clear();
    }
    release_temporary_name(std::exchange(guard_, -1));
}

std::string OutputFile::next_temporary_name()
{
    // Appended into one string: the same joined with operator+ makes g++ 12
    // warn at -O2 and above of an overlapping copy that cannot happen.
    std::string name(1, '.');
    name.append(final_name_, 0, utf8_prefix_length(final_name_, TEMPORARY_NAME_PART));
    name += PARTIAL_OUTPUT_MARK;
    name += random_suffix(name_state_);
    return name;
}

Result<OutputFile> OutputFile::create(const FileLayer& files, const char* target, NewFileMode mode,
                                      IfTargetExists if_exists, FileRole role)
{
    errno = 0;
    std::optional<OutputTarget> resolved = resolve_output(files, target, if_exists == IfTargetExists::fail);
    if (!resolved) {
        return SystemError{errno, role};
    }
    if (resolved->in_place >= 0) {
        OutputFile file(files, resolved->in_place, std::string(), role);
        file.rewritable_in_place_ = resolved->rewritable;
        return file;
    }
    const unsigned bits = resolved->kept_bits.value_or(new_file_bits(mode));
    OutputFile file(files, -1, std::move(resolved->name), role);
    file.folder_ = resolved->folder;
    file.target_existed_ = resolved->exists;
    file.replace_ = if_exists == IfTargetExists::replace;

    Result<int> anonymous = open_anonymous(files, file.folder_, bits);
    if (anonymous) {
        file.fd_ = *anonymous;
    } else if (anonymous.error().number != EOPNOTSUPP) {
        return SystemError{anonymous.error().number, role};
    } else {
        // A name taken by another file is tried again with another name.
        Result<NamedTemporary> named = SystemError{EEXIST};
        std::string temporary;
        for (int attempt = 0; !named && named.error().number == EEXIST && attempt < TEMPORARY_NAME_TRIES;
             ++attempt) {
            temporary = file.next_temporary_name();
            named = create_named_temporary(files, file.folder_, temporary);
        }
        if (!named) {
            return SystemError{named.error().number, role};
        }
        file.fd_ = named->handle;
        file.guard_ = named->guard;
        file.temporary_name_ = std::move(temporary);
        // Others may see the name from now on, so the file stays its owner's
        // until it is complete.
        file.bits_at_commit_ = resolved->kept_bits ? bits : less_umask(bits);
    }
    // Created files take the umask; a replaced file's bits are set exactly.
    if (!file.bits_at_commit_ && resolved->kept_bits && !set_permission_bits(files, file.fd_, bits)) {
        return SystemError{errno, role};  // the destructor removes the temporary file
    }
    return file;
}

// The disk takes a flush of many MiB at its own pace; started while the rest
// is still being computed, most of that wait is over by commit().
struct OutputFile::FlushAhead {
    BackgroundTask task;
    int error = 0;  // the first failure's errno, written by the task's jobs, read after wait()
};

// Large enough that the flushes stay few, small enough that the last one,
// which commit() waits for, is short.
constexpr std::uint64_t FLUSH_AHEAD_STEP = std::uint64_t{8} << 20;

void OutputFile::start_flush_ahead()
{
    if (!flush_ahead_) {
        flush_ahead_ = std::make_unique<FlushAhead>();
    }
    flush_ahead_->task.wait();
    flush_ahead_->task.start([&ahead = *flush_ahead_, files = files_, fd = fd_] {
        if (files->fdatasync(fd) != 0 && ahead.error == 0) {
            ahead.error = errno != 0 ? errno : EIO;
        }
    });
    flushed_ahead_to_ = handed_over_;
}

Result<void> OutputFile::finish_flush_ahead()
{
    if (!flush_ahead_) {
        return {};
    }
    flush_ahead_->task.wait();
    if (flush_ahead_->error != 0) {
        return fail(flush_ahead_->error);
    }
    return {};
}

SystemError OutputFile::fail(int number)
{
    if (!failure_) {
        failure_ = SystemError{number, role_};
    }
    return *failure_;
}

Result<void> OutputFile::flush()
{
    // One write call never hands over more than this.
    constexpr std::size_t LARGEST_WRITE = std::size_t{1} << 30;
    const std::uint8_t* next = buffer_.data();
    std::size_t left = used_;
    used_ = 0;
    // Other writers of a shared descriptor (the program's messages, on
    // standard output) may have moved it since it was opened.
    if (handed_over_ == 0 && left > 0 && rewritable_in_place_) {
        const off_t at = files_->lseek(fd_, 0, SEEK_CUR);
        rewritable_in_place_ = at >= 0;
        start_ = at >= 0 ? static_cast<std::uint64_t>(at) : 0;
    }
    while (left > 0) {
        const ssize_t result = files_->write(fd_, next, std::min(left, LARGEST_WRITE));
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            return fail(result < 0 ? errno : 0);
        }
        next += result;
        left -= static_cast<std::size_t>(result);
        handed_over_ += static_cast<std::uint64_t>(result);
    }
    if (!written_in_place() && handed_over_ >= flushed_ahead_to_ + FLUSH_AHEAD_STEP) {
        start_flush_ahead();
    }
    return {};
}

Result<void> OutputFile::write(std::span<const std::uint8_t> bytes)
{
    if (fd_ < 0) {
        return fail(EBADF);
    }
    if (failure_) {
        return *failure_;
    }
    while (!bytes.empty()) {
        const std::size_t count = std::min(buffer_.size() - used_, bytes.size());
        std::memcpy(buffer_.data() + used_, bytes.data(), count);
        used_ += count;
        bytes = bytes.subspan(count);
        if (used_ == buffer_.size()) {
            if (const Result<void> flushed = flush(); !flushed) {
                return flushed;
            }
        }
    }
    return {};
}

Result<void> OutputFile::overwrite_start(std::span<const std::uint8_t> bytes)
{
    if (failure_) {
        return *failure_;
    }
    if (fd_ < 0 || !can_overwrite_start() || bytes.size() > handed_over_ + used_) {
        return SystemError{0, role_};  // no step of the system failed: the caller asked for what cannot be
    }
    if (bytes.size() <= used_ && handed_over_ == 0) {
        std::memcpy(buffer_.data(), bytes.data(), bytes.size());  // still all in the buffer
        return {};
    }
    if (const Result<void> flushed = flush(); !flushed) {
        return flushed;
    }
    const std::uint64_t written_so_far = handed_over_;
    const auto start = static_cast<off_t>(start_);
    if (files_->lseek(fd_, start, SEEK_SET) != start) {
        return fail(errno);
    }
    std::memcpy(buffer_.data(), bytes.data(), bytes.size());
    used_ = bytes.size();
    const Result<void> written = flush();
    handed_over_ = written_so_far;
    if (!written) {
        return written;
    }
    const auto end = static_cast<off_t>(start_ + written_so_far);
    if (files_->lseek(fd_, end, SEEK_SET) != end) {
        return fail(errno);
    }
    return {};
}

bool OutputFile::replaces_a_file() const
{
    return !written_in_place() && (target_existed_ || name_exists_in(*files_, folder_, final_name_));
}

// Names the anonymous file, trying fresh names while one is taken.
Result<void> OutputFile::give_temporary_name()
{
    for (int attempt = 0; attempt < TEMPORARY_NAME_TRIES; ++attempt) {
        std::string temporary = next_temporary_name();
        const Result<int> guard = name_anonymous(*files_, fd_, folder_, temporary);
        if (guard) {
            guard_ = *guard;
            temporary_name_ = std::move(temporary);
            return {};
        }
        if (guard.error().number != EEXIST) {
            return fail(guard.error().number);
        }
    }
    // Not EEXIST, which commit() keeps for a target that is taken.
    return fail(EAGAIN);
}

Result<void> OutputFile::commit()
{
    if (fd_ < 0) {
        return failure_ ? *failure_ : SystemError{EBADF, role_};
    }
    Result<void> done = failure_ ? Result<void>(*failure_) : flush();
    if (written_in_place()) {
        if (files_->close(std::exchange(fd_, -1)) != 0 && done) {
            done = fail(errno);
        }
        return done;
    }
    // The data must be on the disk before a name points to it: otherwise a
    // power loss after the rename can leave the target empty.
    if (const Result<void> ahead = finish_flush_ahead(); done && !ahead) {
        done = ahead;
    }
    if (done) {
        if (const Result<void> flushed = flush_file_data(*files_, fd_); !flushed) {
            done = fail(flushed.error().number);
        }
    }
    if (done && bits_at_commit_ && !set_permission_bits(*files_, fd_, *bits_at_commit_)) {
        done = fail(errno);
    }
    if (done && temporary_name_.empty()) {
        done = give_temporary_name();
    }
    if (files_->close(std::exchange(fd_, -1)) != 0 && done) {
        done = fail(errno);
    }
    if (done) {
        if (const Result<void> renamed = rename_over(*files_, folder_, temporary_name_, final_name_, replace_);
            !renamed) {
            done = fail(renamed.error().number);
        }
    }
    if (done) {
        temporary_name_.clear();
        release_temporary_name(std::exchange(guard_, -1));
        // The target is in place; a folder not flushed cannot undo that.
        (void)flush_folder(*files_, folder_);
    }
    discard();
    return done;
}
