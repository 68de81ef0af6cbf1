/*
 * Wraps the system's file calls so that a test can watch them and make them fail. Nearly every
 * entry first notes its call, then looks at the shared FileFaults, and either fails with an errno
 * or passes the call on. Opens record which descriptors belong to the watched path and which can
 * write, so that later reads, writes, fstats and closes can single them out. Taking the layer
 * resets all this state, so a test sets its faults afterwards.
 */
#include "testing/faulty_file_layer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Made on first use, so that a test's own static may take the layer.
std::vector<int>& path_descriptors()
{
    static std::vector<int> fds;
    return fds;
}
std::vector<int>& writing_descriptors()
{
    static std::vector<int> fds;
    return fds;
}

bool among(const std::vector<int>& fds, int fd) { return std::find(fds.begin(), fds.end(), fd) != fds.end(); }

void forget(std::vector<int>& fds, int fd) { fds.erase(std::remove(fds.begin(), fds.end(), fd), fds.end()); }

bool anonymous(int flags)
{
#ifdef O_TMPFILE
    // On Linux O_TMPFILE contains the bits of O_DIRECTORY, so all its bits must match; a test for
    // nonzero would take a folder open for an anonymous one.
    return (flags & O_TMPFILE) == O_TMPFILE;
#else
    (void)flags;
    return false;
#endif
}

// Lets the test act before the call `call`, and notes it in the calls seen
// (reads are not noted, and a run of writes once).
void note(std::string_view call)
{
    FileFaults& f = faults();
    // The hook runs for each noted call, reads and repeated writes included, and before the entry
    // checks its faults, so it can still set a fault for this very call.
    if (f.before_call) {
        f.before_call(call);
    }
    // Since reads leave no entry, write, read, write is also recorded as a single "write".
    if (call != "read" && (call != "write" || f.calls.empty() || f.calls.back() != "write")) {
        f.calls.emplace_back(call);
    }
}

int fail_with(int error)
{
    errno = error;
    return -1;
}

// Opens by path and opens in a folder alike; `open` is the system's.
template <class Open>
int faulty_open_with(bool is_path, int flags, mode_t mode, Open open)
{
    FileFaults& f = faults();
    // An anonymous file is a new file too, though its flags lack O_CREAT.
    const bool creating = (flags & O_CREAT) != 0 || anonymous(flags);
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    note(anonymous(flags)               ? "open anonymous"
         : (flags & O_CREAT) != 0       ? "open named"
#ifdef O_DIRECTORY
         : (flags & O_DIRECTORY) != 0   ? "open folder"
#endif
                                        : "open existing");
    if (is_path && writing && f.refuse_writing_path) {
        return fail_with(EROFS);
    }
    int error = creating ? f.creating_open_errno : f.existing_open_errno;
    // The anonymous errno wins over the creating one. With creating set to EACCES and anonymous to
    // EOPNOTSUPP, a named create fails with EACCES and an anonymous one with EOPNOTSUPP; with only
    // creating set, both fail with EACCES.
    if (anonymous(flags) && f.anonymous_open_errno != 0) {
        error = f.anonymous_open_errno;
    }
    if (error != 0) {
        return fail_with(error);
    }
    const int fd = open();
    if (fd >= 0 && (flags & O_CREAT) != 0) {
        // The mode as asked for, before the umask; anonymous files are not listed.
        f.created_modes.push_back(static_cast<unsigned>(mode));
    }
    if (fd >= 0 && is_path) {
        path_descriptors().push_back(fd);
    }
    if (fd >= 0 && writing) {
        writing_descriptors().push_back(fd);
    }
    return fd;
}

int faulty_open(const char* path, int flags, mode_t mode)
{
    return faulty_open_with(faults().path == path, flags, mode,
                            [&] { return system_file_layer().open(path, flags, mode); });
}

int faulty_openat(int folder, const char* name, int flags, mode_t mode)
{
    // An open within a folder never counts as the watched path, so its descriptor can enter only
    // the writing list.
    return faulty_open_with(false, flags, mode, [&] { return system_file_layer().openat(folder, name, flags, mode); });
}

ssize_t faulty_read(int fd, void* buffer, std::size_t count)
{
    note("read");
    FileFaults& f = faults();
    const bool of_path = among(path_descriptors(), fd);
    if (f.read_budget == 0 || (f.fail_path_reads && of_path)) {
        return fail_with(EIO);
    }
    if (of_path && f.change) {
        // With change_after 100 and 60 bytes read, a read of 64 is cut to 40. The next read finds
        // 100 reached, runs the change and then reads on. The exchange empties f.change before the
        // call, so the change runs only once, even if it reads through this layer itself.
        if (f.path_bytes_read >= f.change_after) {
            std::exchange(f.change, nullptr)();
        } else {
            count = std::min(count, f.change_after - f.path_bytes_read);  // stops just at the point
        }
    }
    const ssize_t got = system_file_layer().read(fd, buffer, std::min(count, f.read_budget));
    // The budget falls by the bytes really read, over all descriptors together; UNLIMITED is a
    // marker and must not be counted down.
    if (got > 0 && f.read_budget != UNLIMITED) {
        f.read_budget -= static_cast<std::size_t>(got);
    }
    if (got > 0 && of_path) {
        f.path_bytes_read += static_cast<std::size_t>(got);
    }
    return got;
}

// Like a full disk: a short write up to the budget, then ENOSPC.
ssize_t faulty_write(int fd, const void* buffer, std::size_t count)
{
    note("write");
    FileFaults& f = faults();
    if (among(path_descriptors(), fd)) {
        ++f.writes_to_path;
    }
    // Attempts are counted, including those that fail below.
    ++f.writes;
    if (f.write_budget == 0) {
        return fail_with(ENOSPC);
    }
    // With a budget of 10, two writes of 8 store 8 and then 2 bytes, and a third fails with
    // ENOSPC. largest_write caps each single call, which forces short writes without using up the
    // budget.
    count = std::min({count, f.write_budget, f.largest_write});
    const ssize_t written = system_file_layer().write(fd, buffer, count);
    if (written > 0 && f.write_budget != UNLIMITED) {
        f.write_budget -= static_cast<std::size_t>(written);
    }
    return written;
}

off_t faulty_lseek(int fd, off_t offset, int whence)
{
    note("lseek");
    if (faults().lseek_fails) {
        return fail_with(ESPIPE);
    }
    return system_file_layer().lseek(fd, offset, whence);
}

int faulty_fstat(int fd, struct stat* info)
{
    const int result = system_file_layer().fstat(fd, info);
    if (result == 0 && faults().path_not_regular && among(path_descriptors(), fd)) {
        // Only the file type is swapped, for a character device; the permission bits stay.
        info->st_mode = (info->st_mode & ~S_IFMT) | S_IFCHR;
    }
    return result;
}

int faulty_close(int fd)
{
    FileFaults& f = faults();
    note("close");
    // Looked up before the number is forgotten. Forgetting is needed because the system may give
    // the same number to the next file opened.
    const bool written = among(writing_descriptors(), fd);
    forget(path_descriptors(), fd);
    forget(writing_descriptors(), fd);
    const int result = system_file_layer().close(fd);  // the descriptor is gone either way, as on Linux
    if (f.close_fails || (result == 0 && written && f.fail_close_written)) {
        return fail_with(EIO);
    }
    return result;
}

int faulty_renameat(int from_folder, const char* from, int to_folder, const char* to, bool replace)
{
    FileFaults& f = faults();
    note("rename");
    // The signal arrives while the file still has its old name; if its handler returns, the rename
    // goes on or fails as set below.
    if (f.signal_at_rename != 0) {
        std::raise(f.signal_at_rename);
    }
    if (f.rename_errno != 0) {
        return fail_with(f.rename_errno);
    }
    return system_file_layer().renameat(from_folder, from, to_folder, to, replace);
}

int faulty_unlinkat(int folder, const char* name, int flags)
{
    note("unlink");
    return system_file_layer().unlinkat(folder, name, flags);
}

int faulty_fdatasync(int fd)
{
    note("fdatasync");
    if (faults().fdatasync_fails) {
        return fail_with(EIO);
    }
    return system_file_layer().fdatasync(fd);
}

int faulty_fsync(int fd)
{
    note("fsync");
    return system_file_layer().fsync(fd);
}

int faulty_fchmod(int fd, mode_t mode)
{
    note("fchmod");
    return system_file_layer().fchmod(fd, mode);
}

int faulty_linkat(int from_folder, const char* from, int to_folder, const char* to, int flags)
{
    note("linkat");
    if (faults().linkat_fails) {
        return fail_with(EIO);
    }
    return system_file_layer().linkat(from_folder, from, to_folder, to, flags);
}

FileLayer make_faulty_layer()
{
    // Starting from a copy leaves dup, which is not replaced, as the system's own.
    FileLayer layer = system_file_layer();
    layer.open = faulty_open;
    layer.openat = faulty_openat;
    layer.read = faulty_read;
    layer.write = faulty_write;
    layer.lseek = faulty_lseek;
    layer.fstat = faulty_fstat;
    layer.close = faulty_close;
    layer.renameat = faulty_renameat;
    layer.unlinkat = faulty_unlinkat;
    layer.fdatasync = faulty_fdatasync;
    layer.fsync = faulty_fsync;
    layer.fchmod = faulty_fchmod;
    layer.linkat = faulty_linkat;
    return layer;
}

}  // namespace

const FileLayer& faulty_file_layer()
{
    static const FileLayer layer = make_faulty_layer();
    // The layer is built once, but each call clears the faults and both lists, so nothing carries
    // over from an earlier test.
    faults() = FileFaults{};
    path_descriptors().clear();
    writing_descriptors().clear();
    return layer;
}

FileFaults& faults()
{
    // The layer's entries are plain function pointers without room for a context, so they share
    // this one static state with the test.
    static FileFaults active;
    return active;
}
