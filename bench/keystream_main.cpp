// orvan_keystream N: writes N bytes of keystream of fixed key material to
// standard output, 64 KiB at a time. The bare cost of the keystream, against
// which the working modes are timed. Exit status 0, or 1 with a line on
// standard error for a bad count or a failed write.
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

#include <unistd.h>

#include "fixed_keystream.h"
#include "cipher/keystream.h"

namespace {

bool write_all(const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::optional<std::uint64_t> requested = byte_count_argument(argc, argv, "orvan_keystream");
    if (!requested) {
        return 1;
    }
    std::uint64_t count = *requested;
    Cipher cipher = fixed_keystream();

    std::array<std::uint8_t, 1 << 16> chunk;
    while (count > 0) {
        const std::size_t size = count < chunk.size() ? static_cast<std::size_t>(count) : chunk.size();
        cipher.next_bytes(std::span(chunk.data(), size));
        if (!write_all(chunk.data(), size)) {
            std::fprintf(stderr, "orvan_keystream: write failed: %s\n", std::strerror(errno));
            return 1;
        }
        count -= size;
    }
    return 0;
}
