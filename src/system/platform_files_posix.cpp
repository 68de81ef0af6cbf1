// The file layer's steps on POSIX systems (Linux first: anonymous files are
// made with O_TMPFILE and named through /proc/self/fd).
#include "system/platform_files.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "system/path_walk_posix.h"

namespace {

int system_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t system_read(int fd, void* buffer, std::size_t count) { return ::read(fd, buffer, count); }
ssize_t system_write(int fd, const void* buffer, std::size_t count) { return ::write(fd, buffer, count); }
off_t system_lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int system_fstat(int fd, struct stat* info) { return ::fstat(fd, info); }
int system_close(int fd) { return ::close(fd); }
int system_openat(int folder, const char* name, int flags, mode_t mode)
{
    return ::openat(folder, name, flags, mode);
}
int system_renameat(int from_folder, const char* from, int to_folder, const char* to, bool replace)
{
    if (replace) {
        return ::renameat(from_folder, from, to_folder, to);
    }
#ifdef RENAME_NOREPLACE
    if (::renameat2(from_folder, from, to_folder, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
#endif
    // Without RENAME_NOREPLACE (in the C library or the file system) a link
    // fails as well when the name is taken, and the old name then goes.
    if (::linkat(from_folder, from, to_folder, to, 0) == 0) {
        ::unlinkat(from_folder, from, 0);
        return 0;
    }
    if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP && errno != EMLINK) {
        return -1;
    }
    // Nor hard links (the browser's file system, say, which says EMLINK):
    // the name is checked just before the rename.
    struct stat taken;
    if (::fstatat(to_folder, to, &taken, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(from_folder, from, to_folder, to);
}
int system_unlinkat(int folder, const char* name, int flags) { return ::unlinkat(folder, name, flags); }
int system_fdatasync(int fd) { return ::fdatasync(fd); }
int system_fsync(int fd) { return ::fsync(fd); }
int system_fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int system_linkat(int from_folder, const char* from, int to_folder, const char* to, int flags)
{
    return ::linkat(from_folder, from, to_folder, to, flags);
}
int system_dup(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

constexpr FileLayer system_layer{
    .open = system_open,
    .openat = system_openat,
    .read = system_read,
    .write = system_write,
    .lseek = system_lseek,
    .fstat = system_fstat,
    .close = system_close,
    .renameat = system_renameat,
    .unlinkat = system_unlinkat,
    .fdatasync = system_fdatasync,
    .fsync = system_fsync,
    .fchmod = system_fchmod,
    .linkat = system_linkat,
    .dup = system_dup,
};

constexpr int WRITE_FLAGS = O_WRONLY | O_CLOEXEC | O_NOCTTY;

// The descriptor number that `path`, as the user wrote it, spells:
// /dev/stdin, /dev/stdout, /dev/stderr, or N of /dev/fd/N, /proc/self/fd/N
// or /proc/<this process>/fd/N.
std::optional<int> spelled_descriptor(const std::string& path)
{
    constexpr std::array<const char*, 3> standard{"/dev/stdin", "/dev/stdout", "/dev/stderr"};
    for (std::size_t number = 0; number < standard.size(); ++number) {
        if (path == standard[number]) {
            return static_cast<int>(number);
        }
    }
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
    for (const std::string& prefix : {std::string("/dev/fd/"), std::string("/proc/self/fd/"), own}) {
        const std::size_t length = prefix.size();
        if (path.compare(0, length, prefix) == 0 && path.size() > length && path.size() - length < 10 &&
            path.find_first_not_of("0123456789", length) == std::string::npos) {
            return std::stoi(path.substr(length));
        }
    }
    return std::nullopt;
}

// The descriptor `descriptor` as an output written in place: a duplicate,
// which shares its offset and its flags, so that appending stays appending
// and nothing is truncated. Nothing when it is not open for writing.
std::optional<OutputTarget> descriptor_target(const FileLayer& files, int descriptor)
{
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        return std::nullopt;
    }
    const int fd = files.dup(descriptor);
    struct stat opened;
    if (fd < 0) {
        return std::nullopt;
    }
    if (files.fstat(fd, &opened) != 0) {
        files.close(fd);
        return std::nullopt;
    }
    OutputTarget result;
    result.in_place = fd;
    result.rewritable = S_ISREG(opened.st_mode) && (flags & O_APPEND) == 0 && files.lseek(fd, 0, SEEK_CUR) >= 0;
    return result;
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether nothing, not even a link, has the name `name` in `folder`.
bool name_is_free(const FileLayer& files, int folder, const std::string& name)
{
    const int found = files.openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0);
    if (found >= 0) {
        files.close(found);
        return false;
    }
    return errno == ENOENT;
}

// The FIFO, socket, terminal or device that `end` found, opened to be
// written in place. In a folder that others may write, only one of the
// running user or of the system (root's: /dev/null, /dev/tty) is: another
// user's FIFO there would pass the output on to that user. The open never
// waits for a reader of another's FIFO; the user's own waits for its reader
// as any writer of a FIFO does, on the very FIFO that was found.
std::optional<OutputTarget> in_place_target(const FileLayer& files, const PathEnd& end)
{
    const struct stat& found = end.file_info;
    if (found.st_uid != ::geteuid() && found.st_uid != 0 && others_may_write(end.folder_info)) {
        return std::nullopt;
    }
    int fd = files.openat(end.folder.get(), end.name.c_str(), WRITE_FLAGS | O_NOFOLLOW | O_NONBLOCK, 0);
    if (fd < 0 && errno == ENXIO && S_ISFIFO(found.st_mode)) {
        std::array<char, 32> reopened;
        std::snprintf(reopened.data(), reopened.size(), "/proc/self/fd/%d", end.file.get());
        fd = files.open(reopened.data(), WRITE_FLAGS, 0);
    }
    if (fd < 0) {
        return std::nullopt;
    }
    // What was opened decides, not what the name showed a moment before.
    struct stat opened;
    const int flags = ::fcntl(fd, F_GETFL);
    if (files.fstat(fd, &opened) != 0 || !same_file(opened, found) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        files.close(fd);
        return std::nullopt;
    }
    OutputTarget result;
    result.in_place = fd;
    return result;
}

// ---- the signal-cleanup registry ---------------------------------------------
//
// A signal handler may not allocate, lock or reach an OutputFile, so the
// names it must remove wait for it in fixed static storage. This registry is
// one of the two pieces of global state, with the test hook of secure_wipe
// (observe_wipes, secret_memory.h): a handler can see nothing else. Several threads may make outputs at once: a slot is
// claimed with one atomic step, its name written, and only then marked
// ready, so the handler never reads a name being written. A name is kept
// with the descriptor of its folder.
//
// Between the moment a thread makes a named file and the moment its slot is
// ready, that thread blocks every signal; a signal that another thread takes
// meanwhile waits in the handler until the entry is done (`entering`), and
// once the handler has begun (`ending`), no new entry starts.

constexpr std::size_t GUARD_SLOTS = 256;

enum SlotState : int { slot_free, slot_filling, slot_ready };

struct GuardSlot {
    std::atomic<int> state;
    int folder;
    char name[NAME_MAX + 1];
};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");

GuardSlot guard_slots[GUARD_SLOTS];
std::atomic<int> entering{0};
std::atomic<bool> ending{false};

// Every signal whose default action ends the process, but SIGKILL and
// SIGSTOP, which cannot be caught; the real-time signals are added when the
// handlers are installed (their range is known only at run time). The
// first four are also raised by a fault of the program itself: then the
// faulting step, made again when the handler returns, raises them anew.
constexpr int FAULT_SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr int ENDING_SIGNALS[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
    SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

// The action each signal had before the handler took it over, by number.
constexpr int LARGEST_SIGNAL = 128;
struct sigaction actions_before[LARGEST_SIGNAL + 1];

bool is_fault_signal(int signal_number)
{
    for (const int fault : FAULT_SIGNALS) {
        if (fault == signal_number) {
            return true;
        }
    }
    return false;
}

// Whether `action` is a handler of the program's own, which decides what
// the signal does: the process may well go on after it.
bool is_handler(const struct sigaction& action)
{
    if ((action.sa_flags & SA_SIGINFO) != 0) {
        return action.sa_sigaction != nullptr;
    }
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

// Runs the handler `action` as the system would have: with its mask and,
// unless SA_NODEFER, the signal blocked; with SA_RESETHAND the signal's
// default action is its next one.
void hand_over(int signal_number, struct sigaction& action, siginfo_t* info, void* context)
{
    const struct sigaction handler = action;
    if ((handler.sa_flags & SA_RESETHAND) != 0) {
        action.sa_handler = SIG_DFL;
        action.sa_flags &= ~(SA_SIGINFO | SA_RESETHAND);
    }
    sigset_t blocked = handler.sa_mask;
    if ((handler.sa_flags & SA_NODEFER) == 0) {
        sigaddset(&blocked, signal_number);
    }
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    if ((handler.sa_flags & SA_SIGINFO) != 0) {
        handler.sa_sigaction(signal_number, info, context);
    } else {
        handler.sa_handler(signal_number);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

extern "C" void remove_temporaries_and_end(int signal_number, siginfo_t* info, void* context)
{
    // A signal that the program handles itself need not end it (a timer's,
    // a request for a report): its handler decides, and while the process
    // goes on, so do its outputs, their names and the making of new ones.
    // A fault is the exception: nothing goes on after it, and whoever
    // handles it (a sanitizer) reports and ends the process.
    if (!is_fault_signal(signal_number) && is_handler(actions_before[signal_number])) {
        hand_over(signal_number, actions_before[signal_number], info, context);
        return;
    }
    ending.store(true);
    while (entering.load() != 0) {
        // Another thread is between making a named file and entering it;
        // it blocks every signal meanwhile and so goes on.
    }
    for (GuardSlot& slot : guard_slots) {
        if (slot.state.load() == slot_ready) {
            ::unlinkat(slot.folder, slot.name, 0);
        }
    }
    // The signal's action from before (its default, or for a fault the
    // handler of whoever was there first) takes it from here.
    ::sigaction(signal_number, &actions_before[signal_number], nullptr);
    if (is_fault_signal(signal_number) && info != nullptr && info->si_code > 0) {
        return;  // made again, the faulting step raises it anew
    }
    // The handler runs with SA_NODEFER: the signal takes effect at once.
    ::raise(signal_number);
}

void take_over(int signal_number)
{
    if (signal_number > LARGEST_SIGNAL) {
        return;
    }
    struct sigaction& before = actions_before[signal_number];
    if (::sigaction(signal_number, nullptr, &before) != 0 ||
        ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler == SIG_IGN)) {
        return;  // a signal ignored by whoever started the program stays ignored
    }
    struct sigaction action {};
    action.sa_sigaction = remove_temporaries_and_end;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    ::sigaction(signal_number, &action, nullptr);
}

bool take_over_every_ending_signal()
{
    for (const int signal_number : FAULT_SIGNALS) {
        take_over(signal_number);
    }
    for (const int signal_number : ENDING_SIGNALS) {
        take_over(signal_number);
    }
#if defined(SIGRTMIN) && !defined(__EMSCRIPTEN__)  // the browser sends no signals
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        take_over(signal_number);
    }
#endif
    return true;
}

// Once, whichever thread comes first: a second taking over would note the
// handler itself as the action from before.
void install_handlers()
{
    static const bool installed = take_over_every_ending_signal();
    static_cast<void>(installed);
}

// Blocks every signal for its lifetime and holds the handler back on the
// other threads: the span in which a named file is made and entered into
// the registry. Without it (a handler has begun), entered() is false and
// nothing may be made.
class EnteringName {
public:
    EnteringName()
    {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &previous_);
        entering.fetch_add(1);
        entered_ = !ending.load();
    }
    ~EnteringName()
    {
        entering.fetch_sub(1);
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    EnteringName(const EnteringName&) = delete;
    EnteringName& operator=(const EnteringName&) = delete;
    bool entered() const { return entered_; }

private:
    sigset_t previous_;
    bool entered_;
};

// A free slot holding `name` of `folder`, or -1 when every slot is taken or
// the name does not fit. Called within an EnteringName.
int take_guard(int folder, const std::string& name)
{
    if (name.size() > NAME_MAX) {
        return -1;
    }
    for (std::size_t n = 0; n < GUARD_SLOTS; ++n) {
        int expected = slot_free;
        if (guard_slots[n].state.compare_exchange_strong(expected, slot_filling)) {
            guard_slots[n].folder = folder;
            std::memcpy(guard_slots[n].name, name.c_str(), name.size() + 1);
            guard_slots[n].state.store(slot_ready);
            return static_cast<int>(n);
        }
    }
    return -1;
}

}  // namespace

const FileLayer& system_file_layer() { return system_layer; }

bool system_holds_name(std::string_view) { return true; }

bool paths_start_with_slash() { return true; }

std::optional<FileIdentity> identity_of(const char* path)
{
    struct stat info;
    if (path == nullptr || ::stat(path, &info) != 0) {
        return std::nullopt;
    }
    return FileIdentity{info.st_dev, info.st_ino};
}

bool name_exists(const char* path)
{
    struct stat info;
    return ::lstat(path, &info) == 0 || errno != ENOENT;
}

Result<int> open_for_reading(const FileLayer& files, const char* path, bool without_waiting)
{
    // O_NONBLOCK changes nothing for a regular file, whose reads never wait.
    const int fd = files.open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | (without_waiting ? O_NONBLOCK : 0), 0);
    if (fd < 0) {
        return SystemError{errno};
    }
    return fd;
}

bool readable_by_position(const FileLayer&, int handle, const struct stat& info)
{
    return !S_ISFIFO(info.st_mode) && !S_ISSOCK(info.st_mode) && ::isatty(handle) == 0;
}

std::optional<FileIdentity> identity_of_handle(const FileLayer& files, int handle)
{
    struct stat info;
    if (files.fstat(handle, &info) != 0) {
        return std::nullopt;
    }
    return FileIdentity{info.st_dev, info.st_ino};
}

std::optional<std::int64_t> change_time_of(int, const struct stat& info)
{
    return static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
}

std::optional<OutputTarget> resolve_output(const FileLayer& files, const char* target, bool new_name)
{
    if (target == nullptr || *target == '\0') {
        errno = ENOENT;
        return std::nullopt;
    }
    // Only a descriptor path as written is taken for the descriptor; one
    // reached through a link is met by the walk, after the link rule.
    if (!new_name) {
        if (const std::optional<int> descriptor = spelled_descriptor(target)) {
            return descriptor_target(files, *descriptor);
        }
    }
    std::optional<PathEnd> end = walk_output_path(target, !new_name);
    if (!end) {
        return std::nullopt;
    }
    if (end->descriptor) {
        return descriptor_target(files, *end->descriptor);
    }
    if (end->file.held() && (new_name || !S_ISREG(end->file_info.st_mode))) {
        return new_name ? std::nullopt : in_place_target(files, *end);
    }
    OutputTarget result;
    result.name = end->name;
    result.folder.handle = files.openat(end->folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (result.folder.handle < 0) {
        return std::nullopt;
    }
    // A new name is looked up again in the folder now held, by the layer:
    // whatever has it from now on is left alone by the commit.
    if (new_name && !name_is_free(files, result.folder.handle, result.name)) {
        close_folder(files, result.folder);
        return std::nullopt;
    }
    if (end->file.held()) {
        // An existing file must accept opening for writing, as it would
        // when written in place; a regular one is only tried, then replaced.
        struct stat opened;
        const int fd =
            files.openat(result.folder.handle, result.name.c_str(), WRITE_FLAGS | O_NOFOLLOW | O_NONBLOCK, 0);
        const bool same = fd >= 0 && files.fstat(fd, &opened) == 0 && same_file(opened, end->file_info);
        if (fd >= 0) {
            files.close(fd);
        }
        if (!same) {
            close_folder(files, result.folder);
            return std::nullopt;
        }
        result.exists = true;
        // Another user's file, planted where the output goes, lends it
        // nothing: its bits could open the new file to that user.
        if (opened.st_uid == ::geteuid()) {
            result.kept_bits = opened.st_mode & 0777;
        }
    }
    return result;
}

void close_folder(const FileLayer& files, const OutputFolder& folder)
{
    if (folder.handle >= 0) {
        files.close(folder.handle);
    }
}

unsigned less_umask(unsigned bits)
{
#ifdef __EMSCRIPTEN__
    return bits;  // the browser's file system applies no umask, and reports one it does not apply
#else
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return bits & ~static_cast<unsigned>(mask);
#endif
}

Result<int> open_anonymous(const FileLayer& files, const OutputFolder& folder, unsigned bits)
{
    install_handlers();
    const int fd = files.openat(folder.handle, ".", O_TMPFILE | WRITE_FLAGS, static_cast<mode_t>(bits));
    if (fd < 0) {
        // EISDIR: a kernel without O_TMPFILE takes it for O_DIRECTORY.
        const bool unsupported = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
        return SystemError{unsupported ? EOPNOTSUPP : errno};
    }
    // The file gets its name through /proc/self/fd; without it, it never could.
    std::array<char, 32> proc_path;
    std::snprintf(proc_path.data(), proc_path.size(), "/proc/self/fd/%d", fd);
    struct stat by_proc;
    struct stat opened;
    if (::stat(proc_path.data(), &by_proc) != 0 || files.fstat(fd, &opened) != 0 ||
        !same_file(by_proc, opened)) {
        files.close(fd);
        return SystemError{EOPNOTSUPP};
    }
    return fd;
}

Result<NamedTemporary> create_named_temporary(const FileLayer& files, const OutputFolder& folder,
                                              const std::string& name)
{
    install_handlers();
    const EnteringName entering_name;
    if (!entering_name.entered()) {
        return SystemError{EINTR};  // a signal is ending the program
    }
    const int fd = files.openat(folder.handle, name.c_str(), WRITE_FLAGS | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        return SystemError{errno};
    }
    const int guard = take_guard(folder.handle, name);
    if (guard < 0) {
        files.close(fd);
        files.unlinkat(folder.handle, name.c_str(), 0);
        return SystemError{EMFILE};
    }
    return NamedTemporary{fd, guard};
}

Result<int> name_anonymous(const FileLayer& files, int handle, const OutputFolder& folder, const std::string& name)
{
    const EnteringName entering_name;
    if (!entering_name.entered()) {
        return SystemError{EINTR};  // a signal is ending the program
    }
    std::array<char, 32> proc_path;
    std::snprintf(proc_path.data(), proc_path.size(), "/proc/self/fd/%d", handle);
    if (files.linkat(AT_FDCWD, proc_path.data(), folder.handle, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        return SystemError{errno};
    }
    const int guard = take_guard(folder.handle, name);
    if (guard < 0) {
        files.unlinkat(folder.handle, name.c_str(), 0);
        return SystemError{EMFILE};
    }
    return guard;
}

void remove_name(const FileLayer& files, const OutputFolder& folder, const std::string& name)
{
    files.unlinkat(folder.handle, name.c_str(), 0);
}

bool name_exists_in(const FileLayer&, const OutputFolder& folder, const std::string& name)
{
    struct stat info;
    return ::fstatat(folder.handle, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

void release_temporary_name(int guard)
{
    if (guard >= 0 && static_cast<std::size_t>(guard) < GUARD_SLOTS) {
        guard_slots[guard].state.store(slot_free);
    }
}

namespace {

// The result of a system call that returns 0 on success, -1 and errno on failure.
Result<void> result_of(int returned)
{
    if (returned != 0) {
        return SystemError{errno};
    }
    return {};
}

}  // namespace

Result<void> flush_file_data(const FileLayer& files, int handle) { return result_of(files.fdatasync(handle)); }

Result<void> rename_over(const FileLayer& files, const OutputFolder& folder, const std::string& from,
                         const std::string& to, bool replace)
{
    return result_of(files.renameat(folder.handle, from.c_str(), folder.handle, to.c_str(), replace));
}

Result<void> flush_folder(const FileLayer& files, const OutputFolder& folder)
{
    return result_of(files.fsync(folder.handle));
}
