// Walking an output's path one part at a time, each part looked up by the
// kernel in the folder opened before it, so that what is finally opened or
// renamed onto is what was checked, and a link that another user may have
// planted is never followed. POSIX systems only: the steps of
// platform_files_posix.cpp.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include <sys/stat.h>

// An open descriptor, closed with its holder; -1 holds none.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    int get() const { return fd_; }
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Where an output's path leads.
struct PathEnd {
    Descriptor folder;        // the folder of the last part (opened with O_PATH)
    struct stat folder_info;  // of `folder`
    std::string name;         // the last part, a name in `folder`
    Descriptor file;          // what has that name, not followed (O_PATH); none when nothing has it
    struct stat file_info;    // of `file`, when it holds one
    // Set instead of the above when the path ends at an open descriptor of
    // this process, met through its entry in /proc (/dev/stdout, /dev/fd/N).
    std::optional<int> descriptor;
};

// Whether a user other than the running user and root may write in the
// folder of `folder`: its group or anyone may, or it belongs to another user.
// A group's write bit counts whoever the group's members are (an access
// list shows as the group's bits).
bool others_may_write(const struct stat& folder);

// Follows `path` from the current folder (or from "/" for an absolute one)
// one part at a time: each part is opened in the folder opened before it with
// O_PATH | O_NOFOLLOW, and a link found is read and its text walked in its
// place. In a folder that others may write, a link is followed only when it
// belongs to the running user or to the folder's owner. In /proc, links that
// stand for an open file rather than a path (fd/N, cwd, exe, ...) are not
// followed: one of this process's own descriptor folders ends the walk at
// that descriptor, any other is refused. With `follow_last` false, a link as
// the last part is not followed but returned as what has the name. Nothing
// when the path is empty or ends in '/', "." or "..", a part before the last
// is missing or no folder, the last is a folder, a link may not be followed
// or cannot be read, or more than 40 links are met; errno then tells why
// (EISDIR for a folder, ENOTDIR for a part that is none, ELOOP for too many
// links, EACCES for a link that may not be followed).
std::optional<PathEnd> walk_output_path(const std::string& path, bool follow_last);
