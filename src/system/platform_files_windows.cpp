// The file layer's steps on Windows. Files are Win32 handles behind CRT
// descriptors: opened with CreateFileW (names are UTF-8, turned into UTF-16),
// read, written and positioned with the Win32 calls, so there is no text
// mode and every size and offset has 64 bits. A file is identified by its
// volume's serial number and its file index. An output is written under a
// temporary name in the target's folder and marked for removal at close
// until it is complete and flushed; MoveFileExW then puts it over the target.
#include "system/platform_files.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// UTF-16 for a UTF-8 name; nothing when the bytes are not UTF-8.
std::optional<std::wstring> wide_name(const char* path)
{
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring name(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, name.data(), length);
    name.pop_back();  // the terminator that the count included
    return name;
}

int errno_of(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
        return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
        return ENOSYS;
    default:
        return EIO;
    }
}

// Sets errno from the last Win32 error and gives `result`.
template <class T>
T failure(T result)
{
    errno = errno_of(::GetLastError());
    return result;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// The longest name of a folder entry on Windows' file systems, in UTF-16
// units.
constexpr std::size_t LONGEST_NAME = 255;

// Where the last part of a path begins: after its last "\\" or "/", or
// after a drive's ":" ("C:name" is a name in drive C's current folder).
std::size_t name_start(const std::string& path)
{
    const std::size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? 0 : separator + 1;
}

bool set_removal_at_close(HANDLE handle, bool removed)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = removed ? TRUE : FALSE;
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// open() with the flags of fcntl.h. O_TEMPORARY makes a file that is removed
// when its last handle is closed, also when the process is killed, until
// keep_file() takes that back. Directories open too (for fstat to tell them).
int system_open(const char* path, int flags, mode_t)
{
    const std::optional<std::wstring> name = wide_name(path);
    if (!name) {
        errno = ENOENT;
        return -1;
    }
    DWORD access = 0;
    switch (flags & (O_RDONLY | O_WRONLY | O_RDWR)) {
    case O_WRONLY:
        access = GENERIC_WRITE;
        break;
    case O_RDWR:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    default:
        access = GENERIC_READ;
        break;
    }
    if ((flags & O_TEMPORARY) != 0) {
        access |= DELETE;
    }
    DWORD disposition = OPEN_EXISTING;
    if ((flags & O_CREAT) != 0) {
        disposition = (flags & O_EXCL) != 0 ? CREATE_NEW : (flags & O_TRUNC) != 0 ? CREATE_ALWAYS : OPEN_ALWAYS;
    } else if ((flags & O_TRUNC) != 0) {
        disposition = TRUNCATE_EXISTING;
    }
    // Others may read, write, rename and remove the file meanwhile, as on
    // POSIX systems; the output rule relies on renaming a file still open.
    const HANDLE handle = ::CreateFileW(name->c_str(), access,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return failure(-1);
    }
    if ((flags & O_TEMPORARY) != 0 && !set_removal_at_close(handle, true)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(handle);
        ::DeleteFileW(name->c_str());
        errno = errno_of(error);
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), O_BINARY | O_NOINHERIT);
    if (fd < 0) {
        ::CloseHandle(handle);
        errno = EMFILE;
    }
    return fd;
}

ssize_t system_read(int fd, void* buffer, std::size_t count)
{
    DWORD got = 0;
    const DWORD wanted = count > 0x4000'0000 ? 0x4000'0000 : static_cast<DWORD>(count);
    if (!::ReadFile(handle_of(fd), buffer, wanted, &got, nullptr)) {
        // The writing end of a pipe was closed: the end of the input.
        return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : failure(-1);
    }
    return static_cast<ssize_t>(got);
}

ssize_t system_write(int fd, const void* buffer, std::size_t count)
{
    DWORD written = 0;
    const DWORD wanted = count > 0x4000'0000 ? 0x4000'0000 : static_cast<DWORD>(count);
    if (!::WriteFile(handle_of(fd), buffer, wanted, &written, nullptr)) {
        return failure(-1);
    }
    return static_cast<ssize_t>(written);
}

off_t system_lseek(int fd, off_t offset, int whence)
{
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    const DWORD method = whence == SEEK_END ? FILE_END : whence == SEEK_CUR ? FILE_CURRENT : FILE_BEGIN;
    if (!::SetFilePointerEx(handle_of(fd), distance, &position, method)) {
        return failure(off_t{-1});
    }
    return static_cast<off_t>(position.QuadPart);
}

// The file's kind (S_IFREG, S_IFDIR, S_IFCHR for a device or console,
// S_IFIFO for a pipe) and, for a file on a disk, its size and volume.
int system_fstat(int fd, struct stat* info)
{
    *info = {};
    const HANDLE handle = handle_of(fd);
    ::SetLastError(NO_ERROR);
    const DWORD type = ::GetFileType(handle);
    if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) {
        return failure(-1);
    }
    if (type == FILE_TYPE_CHAR) {
        info->st_mode = S_IFCHR;
        return 0;
    }
    if (type != FILE_TYPE_DISK) {
        info->st_mode = S_IFIFO;
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION file;
    if (!::GetFileInformationByHandle(handle, &file)) {
        return failure(-1);
    }
    info->st_mode = (file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? S_IFDIR : S_IFREG;
    info->st_dev = file.dwVolumeSerialNumber;
    info->st_nlink = static_cast<short>(file.nNumberOfLinks);
    info->st_size = static_cast<off_t>((static_cast<std::uint64_t>(file.nFileSizeHigh) << 32) | file.nFileSizeLow);
    return 0;
}

int system_close(int fd) { return ::_close(fd); }

// Windows has no descriptors of folders: the names are whole paths.
int system_openat(int, const char* name, int flags, mode_t mode) { return system_open(name, flags, mode); }

// Moves `from` over `to` in one step, replacing an existing `to` when
// `replace` is set, and returns once the move is on the disk.
int system_renameat(int, const char* from, int, const char* to, bool replace)
{
    const std::optional<std::wstring> source = wide_name(from);
    const std::optional<std::wstring> target = wide_name(to);
    if (!source || !target) {
        errno = ENOENT;
        return -1;
    }
    const DWORD how = replace ? MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH : MOVEFILE_WRITE_THROUGH;
    if (!::MoveFileExW(source->c_str(), target->c_str(), how)) {
        return failure(-1);
    }
    return 0;
}

int system_unlinkat(int, const char* path, int)
{
    const std::optional<std::wstring> name = wide_name(path);
    if (!name) {
        errno = ENOENT;
        return -1;
    }
    return ::DeleteFileW(name->c_str()) ? 0 : failure(-1);
}

int system_flush(int fd) { return ::FlushFileBuffers(handle_of(fd)) ? 0 : failure(-1); }

// Windows has no permission bits; a new file takes the access rights its
// folder passes on.
int system_fchmod(int, mode_t) { return 0; }

// Neither has a place on Windows: a file without a name does not exist
// there, and a device is opened by its name, never through a descriptor.
int system_linkat(int, const char*, int, const char*, int)
{
    errno = ENOSYS;
    return -1;
}
int system_dup(int)
{
    errno = ENOSYS;
    return -1;
}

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
    .fdatasync = system_flush,
    .fsync = system_flush,
    .fchmod = system_fchmod,
    .linkat = system_linkat,
    .dup = system_dup,
};

// The identity of an open handle, for a file on a disk.
std::optional<FileIdentity> identity_of_open(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION file;
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &file)) {
        return std::nullopt;
    }
    return FileIdentity{file.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(file.nFileIndexHigh) << 32) | file.nFileIndexLow};
}

// ---- the cleanup of an interrupted run ---------------------------------------
//
// Ctrl-C, Ctrl-Break and the closing of the console run the handler on a
// thread of its own while the program goes on. An output still marked for
// removal at close goes when the process ends; the handler removes the
// outputs that were complete but not yet moved over their target, whose
// names wait for it here in fixed storage (one of the two pieces of global
// state, with the test hook of secure_wipe: observe_wipes, secret_memory.h),
// and then ends the process.

constexpr std::size_t GUARD_SLOTS = 64;
constexpr std::size_t GUARD_PATH = 32768;  // the longest path Windows has

struct GuardSlot {
    std::atomic<bool> claimed;  // taken by a thread
    std::atomic<bool> in_use;   // its path is written and waits for the handler
    std::array<wchar_t, GUARD_PATH> path;
};

std::array<GuardSlot, GUARD_SLOTS> guard_slots;
std::atomic<bool> handler_installed{false};

BOOL WINAPI remove_temporaries(DWORD)
{
    for (GuardSlot& slot : guard_slots) {
        if (slot.in_use.exchange(false)) {
            ::DeleteFileW(slot.path.data());
        }
    }
    // With the status the system's own handler gives a run ended so.
    ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

int take_guard(const std::wstring& path)
{
    if (!handler_installed.exchange(true)) {
        ::SetConsoleCtrlHandler(remove_temporaries, TRUE);
    }
    if (path.size() >= GUARD_PATH) {
        return -1;
    }
    // Several threads may make outputs at once: a slot is claimed in one
    // atomic step, and the handler sees it only once its path is written.
    for (std::size_t n = 0; n < GUARD_SLOTS; ++n) {
        bool expected = false;
        if (guard_slots[n].claimed.compare_exchange_strong(expected, true)) {
            path.copy(guard_slots[n].path.data(), path.size());
            guard_slots[n].path[path.size()] = L'\0';
            guard_slots[n].in_use.store(true);
            return static_cast<int>(n);
        }
    }
    return -1;
}

}  // namespace

const FileLayer& system_file_layer() { return system_layer; }

bool paths_start_with_slash() { return false; }

bool system_holds_name(std::string_view name)
{
    const std::string text(name);
    if (!wide_name(text.c_str()) || name.empty()) {
        return false;
    }
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>\"|?*").find(c) != std::string_view::npos) {
            return false;
        }
    }
    if (name.back() == '.' || name.back() == ' ') {
        return false;
    }
    // A device name is one before the first dot, blanks before it dropped;
    // Windows also reserves COM0, LPT0 and the superscript digits ¹ ² ³.
    std::string stem(name.substr(0, name.find('.')));
    stem.erase(stem.find_last_not_of(' ') + 1);
    for (char& c : stem) {
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    static constexpr std::string_view DEVICES[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const std::string_view device : DEVICES) {
        if (stem == device) {
            return false;
        }
    }
    if (stem.size() >= 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0)) {
        const std::string_view number = std::string_view(stem).substr(3);
        if ((number.size() == 1 && number[0] >= '0' && number[0] <= '9') ||
            number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3") {
            return false;
        }
    }
    return true;
}

std::optional<FileIdentity> identity_of(const char* path)
{
    const std::optional<std::wstring> name = path != nullptr ? wide_name(path) : std::nullopt;
    if (!name) {
        return std::nullopt;
    }
    // No access but the file's attributes: opening for the identity must
    // not fail on a file that others hold open.
    const HANDLE handle = ::CreateFileW(name->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const std::optional<FileIdentity> identity = identity_of_open(handle);
    ::CloseHandle(handle);
    return identity;
}

// Opening a pipe never waits here.
Result<int> open_for_reading(const FileLayer& files, const char* path, bool)
{
    const int fd = files.open(path, O_RDONLY, 0);
    if (fd < 0) {
        return SystemError{errno};
    }
    return fd;
}

bool name_exists(const char* path)
{
    const std::optional<std::wstring> name = wide_name(path);
    if (!name) {
        return false;  // no file can have a name that is not UTF-8
    }
    return ::GetFileAttributesW(name->c_str()) != INVALID_FILE_ATTRIBUTES ||
           (::GetLastError() != ERROR_FILE_NOT_FOUND && ::GetLastError() != ERROR_PATH_NOT_FOUND);
}

bool readable_by_position(const FileLayer&, int handle, const struct stat& info)
{
    DWORD console_mode = 0;
    return !S_ISFIFO(info.st_mode) && ::GetConsoleMode(handle_of(handle), &console_mode) == 0;
}

std::optional<FileIdentity> identity_of_handle(const FileLayer& files, int handle)
{
    struct stat info;
    if (files.fstat(handle, &info) != 0) {
        return std::nullopt;
    }
    // Devices and pipes have no file index; each open one is its own.
    return S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)
               ? identity_of_open(handle_of(handle))
               : FileIdentity{~std::uint64_t{0}, reinterpret_cast<std::uintptr_t>(handle_of(handle))};
}

std::optional<std::int64_t> change_time_of(int handle, const struct stat&)
{
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(handle_of(handle), FileBasicInfo, &basic, sizeof basic)) {
        return std::nullopt;
    }
    return basic.ChangeTime.QuadPart;  // in units of 100 ns
}

// Windows follows no links of its own making here, so `new_name` changes
// nothing: the commit's move without replacing refuses a name taken since.
std::optional<OutputTarget> resolve_output(const FileLayer& files, const char* target, bool)
{
    if (target == nullptr || *target == '\0' || name_start(target) == std::char_traits<char>::length(target)) {
        // No name: empty, or ending in a separator or a drive.
        errno = target == nullptr || *target == '\0' ? ENOENT : EISDIR;
        return std::nullopt;
    }
    // Opening such a name reports it missing, and the output would fail only
    // at its rename, after all the work.
    const std::optional<std::wstring> last = wide_name(target + name_start(target));
    if (!last || last->size() > LONGEST_NAME) {
        return std::nullopt;
    }
    OutputTarget result;
    // An existing file must accept opening for writing, as it would when
    // written in place; a file on a disk is only tried, then replaced. A
    // device (NUL, CON) or a pipe is judged by what it is once open.
    const int fd = files.open(target, O_WRONLY, 0);
    if (fd >= 0) {
        struct stat opened;
        if (files.fstat(fd, &opened) != 0 || S_ISDIR(opened.st_mode)) {
            files.close(fd);
            errno = EISDIR;
            return std::nullopt;
        }
        if (!S_ISREG(opened.st_mode)) {
            result.in_place = fd;
            return result;
        }
        files.close(fd);
        result.exists = true;
    } else if (errno != ENOENT) {
        // A folder refuses opening for writing as access denied.
        const std::optional<std::wstring> wide = wide_name(target);
        const DWORD attributes = wide ? ::GetFileAttributesW(wide->c_str()) : INVALID_FILE_ATTRIBUTES;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            errno = EISDIR;
        }
        return std::nullopt;
    }
    // The folder ends at the last "\" or "/", or after a drive's ":". Windows
    // has no sticky folders and no permission bits to keep.
    const std::string path = target;
    const std::size_t start = name_start(path);
    result.folder.path = path.substr(0, start);
    result.name = path.substr(start);
    return result;
}

void close_folder(const FileLayer&, const OutputFolder&) {}

unsigned less_umask(unsigned bits) { return bits; }

Result<int> open_anonymous(const FileLayer&, const OutputFolder&, unsigned)
{
    return SystemError{EOPNOTSUPP};  // the named temporary file below is removed at close instead
}

Result<NamedTemporary> create_named_temporary(const FileLayer& files, const OutputFolder& folder,
                                              const std::string& name)
{
    const std::string path = folder.path + name;
    const int fd = files.openat(-1, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TEMPORARY, 0);
    if (fd < 0) {
        return SystemError{errno};
    }
    const std::optional<std::wstring> wide = wide_name(path.c_str());
    const int guard = wide ? take_guard(*wide) : -1;
    if (guard < 0) {
        files.close(fd);  // removes the file
        return SystemError{wide ? EMFILE : EILSEQ};
    }
    return NamedTemporary{fd, guard};
}

Result<int> name_anonymous(const FileLayer&, int, const OutputFolder&, const std::string&)
{
    return SystemError{EOPNOTSUPP};  // open_anonymous makes no such file here
}

void remove_name(const FileLayer& files, const OutputFolder& folder, const std::string& name)
{
    files.unlinkat(-1, (folder.path + name).c_str(), 0);
}

bool name_exists_in(const FileLayer&, const OutputFolder& folder, const std::string& name)
{
    return name_exists((folder.path + name).c_str());
}

void release_temporary_name(int guard)
{
    if (guard >= 0 && static_cast<std::size_t>(guard) < GUARD_SLOTS) {
        guard_slots[static_cast<std::size_t>(guard)].in_use.store(false);
        guard_slots[static_cast<std::size_t>(guard)].claimed.store(false);
    }
}

// A complete output is flushed, and from then on kept at close, so that it
// can be moved over its target.
Result<void> flush_file_data(const FileLayer& files, int handle)
{
    if (files.fdatasync(handle) != 0) {
        return SystemError{errno};
    }
    if (!set_removal_at_close(handle_of(handle), false)) {
        return SystemError{0};  // Windows's own error, which has no errno
    }
    return {};
}

Result<void> rename_over(const FileLayer& files, const OutputFolder& folder, const std::string& from,
                         const std::string& to, bool replace)
{
    if (files.renameat(-1, (folder.path + from).c_str(), -1, (folder.path + to).c_str(), replace) != 0) {
        return SystemError{errno};
    }
    return {};
}

// MOVEFILE_WRITE_THROUGH has put the move on the disk already.
Result<void> flush_folder(const FileLayer&, const OutputFolder&) { return {}; }
