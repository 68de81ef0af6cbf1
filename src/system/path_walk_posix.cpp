#include "system/path_walk_posix.h"

#include <array>
#include <cerrno>
#include <climits>
#include <deque>
#include <string_view>

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// The kernel's own limit on the links it follows in one lookup.
constexpr int MAX_LINK_HOPS = 40;

// A part looked up without being opened or followed.
constexpr int LOOKUP = O_PATH | O_NOFOLLOW | O_CLOEXEC;

// The kernel's mark of its /proc file system (PROC_SUPER_MAGIC), and the
// inode of that file system's root, whose links (self, thread-self, mounts)
// are links to paths like any other.
constexpr long PROC_FILE_SYSTEM = 0x9fa0;
constexpr ino_t PROC_ROOT = 1;

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The parts of `path` between its slashes, empty ones dropped.
std::deque<std::string> parts_of(std::string_view path)
{
    std::deque<std::string> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty()) {
            parts.emplace_back(part);
        }
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return parts;
}

// The text of the link open as `link` (O_PATH | O_NOFOLLOW), `name` in
// `folder`; nothing when it cannot be read or is empty.
std::optional<std::string> link_text([[maybe_unused]] int link, [[maybe_unused]] int folder,
                                     [[maybe_unused]] const std::string& name)
{
    std::array<char, PATH_MAX> text;
#ifdef __EMSCRIPTEN__
    // The browser's file system reads a link only by its name; no other
    // user shares its folders.
    const ssize_t length = ::readlinkat(folder, name.c_str(), text.data(), text.size());
#else
    // Read from the link that was looked up, not by its name, which
    // another user of a shared folder could give to a link of their own.
    const ssize_t length = ::readlinkat(link, "", text.data(), text.size());
#endif
    if (length <= 0 || static_cast<std::size_t>(length) >= text.size()) {
        return std::nullopt;
    }
    return std::string(text.data(), static_cast<std::size_t>(length));
}

// After a lookup that failed: whether the browser's file system, which
// opens no link itself (O_PATH | O_NOFOLLOW gives ELOOP there), found a link
// `name` in `folder`; `info` then tells of it. Never elsewhere.
bool link_by_name([[maybe_unused]] int folder, [[maybe_unused]] const std::string& name,
                  [[maybe_unused]] struct stat& info)
{
#ifdef __EMSCRIPTEN__
    return errno == ELOOP && ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(info.st_mode);
#else
    return false;
#endif
}

bool on_proc(int folder)
{
    struct statfs info;
    return ::fstatfs(folder, &info) == 0 && info.f_type == PROC_FILE_SYSTEM;
}

// Whether `folder` is the folder of this process's open descriptors.
bool own_descriptor_folder(const struct stat& folder)
{
    for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
        struct stat info;
        if (::stat(own, &info) == 0 && same_file(info, folder)) {
            return true;
        }
    }
    return false;
}

// The descriptor that an entry of a descriptor folder names.
std::optional<int> descriptor_number(const std::string& name)
{
    if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoi(name);
}

bool link_may_be_followed(const struct stat& folder, const struct stat& link)
{
    return !others_may_write(folder) || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// Makes `next`, a folder, the walk's current folder.
bool enter(PathEnd& end, Descriptor next)
{
    if (!next.held() || ::fstat(next.get(), &end.folder_info) != 0) {
        return false;
    }
    if (!S_ISDIR(end.folder_info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    end.folder = std::move(next);
    return true;
}

Descriptor open_start(bool absolute)
{
    return Descriptor(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

Descriptor::~Descriptor()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool others_may_write(const struct stat& folder)
{
    const uid_t user = ::geteuid();
    const bool owner_is_another = folder.st_uid != user && folder.st_uid != 0;
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (owner_is_another && (folder.st_mode & S_IWUSR) != 0);
}

std::optional<PathEnd> walk_output_path(const std::string& path, bool follow_last)
{
    if (path.empty() || path.back() == '/') {
        errno = path.empty() ? ENOENT : EISDIR;
        return std::nullopt;
    }
    std::deque<std::string> parts = parts_of(path);
    PathEnd end;
    if (!enter(end, open_start(path.front() == '/'))) {
        return std::nullopt;
    }
    int hops = 0;
    while (!parts.empty()) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        const bool last = parts.empty();
        if (part == "." || part == "..") {
            if (last) {
                errno = EISDIR;
                return std::nullopt;  // a folder, never an output
            }
            if (part == ".." && !enter(end, Descriptor(::openat(end.folder.get(), "..", LOOKUP | O_DIRECTORY)))) {
                return std::nullopt;
            }
            continue;
        }
        Descriptor found(::openat(end.folder.get(), part.c_str(), LOOKUP));
        struct stat info;
        if (!found.held()) {
            if (last && errno == ENOENT) {
                end.name = part;  // the file to make
                return end;
            }
            const int error = errno;
            if (!link_by_name(end.folder.get(), part, info) || (last && !follow_last)) {
                errno = error;
                return std::nullopt;
            }
        } else if (::fstat(found.get(), &info) != 0) {
            return std::nullopt;
        }
        if (S_ISLNK(info.st_mode) && (follow_last || !last)) {
            if (++hops > MAX_LINK_HOPS) {
                errno = ELOOP;
                return std::nullopt;
            }
            // What such a link reads as is no path to the file it stands
            // for; the file may have another name, or none.
            if (on_proc(end.folder.get()) && end.folder_info.st_ino != PROC_ROOT) {
                if (last && own_descriptor_folder(end.folder_info)) {
                    end.descriptor = descriptor_number(part);
                    return end.descriptor ? std::optional<PathEnd>(std::move(end)) : std::nullopt;
                }
                return std::nullopt;
            }
            const std::optional<std::string> text = link_text(found.get(), end.folder.get(), part);
            if (!link_may_be_followed(end.folder_info, info) || !text || (last && text->back() == '/')) {
                // As the kernel refuses a link planted in a shared folder.
                errno = !link_may_be_followed(end.folder_info, info) ? EACCES : text ? EISDIR : EIO;
                return std::nullopt;
            }
            // A relative link goes on from the link's folder, the current one.
            if (text->front() == '/' && !enter(end, open_start(true))) {
                return std::nullopt;
            }
            const std::deque<std::string> linked = parts_of(*text);
            parts.insert(parts.begin(), linked.begin(), linked.end());
            continue;
        }
        if (!last) {
            if (!enter(end, std::move(found))) {
                return std::nullopt;
            }
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            errno = EISDIR;
            return std::nullopt;
        }
        end.name = part;
        end.file = std::move(found);
        end.file_info = info;
        return end;
    }
    return std::nullopt;
}
