#include "testing/crypt_test_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "cipher/key_material.h"
#include "cipher/key_schedule.h"
#include "cipher/keystream.h"

WorkFolder::WorkFolder() : previous_(std::filesystem::current_path())
{
    std::filesystem::current_path(folder_.path());
}

WorkFolder::~WorkFolder()
{
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

std::vector<std::string> WorkFolder::entries() const
{
    const auto names = folder_.names();
    return {names.begin(), names.end()};
}

void write_bytes(const std::string& path, const Bytes& bytes)
{
    write_whole_file(path, bytes);
}

std::optional<Bytes> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

Bytes random_bytes(std::size_t count, std::uint32_t seed)
{
    Bytes bytes(count);
    std::uint32_t state = seed * 2654435761U + 1;
    for (auto& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

std::vector<std::string> lines_of(const CapturedConsole& console)
{
    std::vector<std::string> result;
    std::istringstream in(console.text());
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

std::vector<std::string> english_lines(std::initializer_list<Message> ids)
{
    std::vector<std::string> lines;
    for (const Message id : ids) {
        lines.emplace_back(english_text(id));
    }
    return lines;
}

Bytes keystream_of(const Bytes& key, std::uint32_t mix_position, std::uint32_t wheel_position,
                   std::size_t count)
{
    const auto key_byte = [&key](std::size_t at) -> std::uint8_t {
        return at < key.size() ? key[at] : 0xFF;
    };
    MixBlock mix;
    WheelBlock wheel;
    for (std::size_t i = 0; i < mix.size(); ++i) {
        mix[i] = key_byte(mix_position + i);
    }
    for (std::size_t i = 0; i < wheel.size(); ++i) {
        wheel[i] = key_byte(wheel_position + i);
    }
    cipher_init(mix, wheel);
    Bytes stream(count);
    for (auto& byte : stream) {
        byte = cipher_next_byte();
    }
    return stream;
}

Bytes crypted_from_parts(const Bytes& key, const CryptedHeader& header, const Bytes& plain)
{
    HeaderBytes header_bytes{};
    const std::size_t length = encode_header(header, header_bytes);
    Bytes crypted(header_bytes.begin(), header_bytes.begin() + static_cast<std::ptrdiff_t>(length));
    const Bytes header_stream = keystream_of(key, 0, 0, length);
    for (std::size_t i = 0; i < length; ++i) {
        crypted[i] ^= header_stream[i];
    }
    const Bytes body_stream = keystream_of(key, header.mix_offset, header.wheel_offset, plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        crypted.push_back(plain[i] ^ body_stream[i]);
    }
    return crypted;
}

namespace {

Faults active_faults;
std::vector<int> path_fds;
std::vector<int> writing_fds;

bool among(const std::vector<int>& fds, int fd)
{
    return std::find(fds.begin(), fds.end(), fd) != fds.end();
}

void forget(std::vector<int>& fds, int fd)
{
    fds.erase(std::remove(fds.begin(), fds.end(), fd), fds.end());
}

// Whether an open with `flags` makes a file, with a name or without.
bool makes_a_file(int flags)
{
#ifdef O_TMPFILE
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        return true;
    }
#endif
    return (flags & O_CREAT) != 0;
}

int faulty_open(const char* path, int flags, mode_t mode)
{
    const bool is_path = active_faults.path == path;
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    if (is_path && writing && active_faults.refuse_writing_path) {
        errno = EROFS;
        return -1;
    }
    if (active_faults.refuse_new_files && makes_a_file(flags)) {
        errno = EACCES;
        return -1;
    }
    const int fd = system_file_layer().open(path, flags, mode);
    if (fd >= 0 && is_path) {
        path_fds.push_back(fd);
    }
    if (fd >= 0 && writing) {
        writing_fds.push_back(fd);
    }
    return fd;
}

// Opens in a folder make the output's new files only.
int faulty_openat(int folder, const char* name, int flags, mode_t mode)
{
    if (active_faults.refuse_new_files && makes_a_file(flags)) {
        errno = EACCES;
        return -1;
    }
    const int fd = system_file_layer().openat(folder, name, flags, mode);
    if (fd >= 0 && (flags & O_ACCMODE) != O_RDONLY) {
        writing_fds.push_back(fd);
    }
    return fd;
}

ssize_t faulty_read(int fd, void* buffer, std::size_t count)
{
    if (active_faults.fail_read && among(path_fds, fd)) {
        errno = EIO;
        return -1;
    }
    return system_file_layer().read(fd, buffer, count);
}

ssize_t faulty_write(int fd, const void* buffer, std::size_t count)
{
    if (among(path_fds, fd)) {
        ++active_faults.writes_to_path;
    }
    ++active_faults.writes;
    if (active_faults.fail_write) {
        errno = ENOSPC;
        return -1;
    }
    return system_file_layer().write(fd, buffer, count);
}

int faulty_fstat(int fd, struct stat* info)
{
    const int result = system_file_layer().fstat(fd, info);
    if (result == 0 && active_faults.path_not_regular && among(path_fds, fd)) {
        info->st_mode = (info->st_mode & ~S_IFMT) | S_IFCHR;
    }
    return result;
}

int faulty_close(int fd)
{
    const bool written = among(writing_fds, fd);
    forget(path_fds, fd);
    forget(writing_fds, fd);
    const int result = system_file_layer().close(fd);
    if (result == 0 && written && active_faults.fail_close_written) {
        errno = EIO;
        return -1;
    }
    return result;
}

int faulty_renameat(int from_folder, const char* from, int to_folder, const char* to, bool replace)
{
    if (active_faults.fail_rename) {
        errno = EIO;
        return -1;
    }
    return system_file_layer().renameat(from_folder, from, to_folder, to, replace);
}

FileLayer make_faulty_layer()
{
    FileLayer layer = system_file_layer();
    layer.open = faulty_open;
    layer.openat = faulty_openat;
    layer.read = faulty_read;
    layer.write = faulty_write;
    layer.fstat = faulty_fstat;
    layer.close = faulty_close;
    layer.renameat = faulty_renameat;
    return layer;
}

const FileLayer faulty_layer = make_faulty_layer();

}  // namespace

const FileLayer& faulty_file_layer()
{
    active_faults = Faults{};
    path_fds.clear();
    writing_fds.clear();
    return faulty_layer;
}

Faults& faults()
{
    return active_faults;
}
