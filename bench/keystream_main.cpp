// orvan_keystream N: writes N bytes of keystream of fixed key material to
// standard output, 64 KiB at a time. The bare cost of the keystream, against
// which the working modes are timed. Exit status 0, or 1 with a line on
// standard error for a bad count or a failed write.
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include <unistd.h>

#include "cipher/key_material.h"
#include "cipher/key_schedule.h"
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
    std::uint64_t count = 0;
    const std::string_view text = argc == 2 ? argv[1] : "";
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        std::fprintf(stderr, "usage: orvan_keystream BYTE_COUNT\n");
        return 1;
    }

    MixBlock mix;
    WheelBlock wheel;
    for (std::size_t n = 0; n < mix.size(); ++n) mix[n] = static_cast<std::uint8_t>(7 * n + 3);
    for (std::size_t n = 0; n < wheel.size(); ++n) wheel[n] = static_cast<std::uint8_t>(7 * n + 3);
    cipher_init(mix, wheel);

    std::array<std::uint8_t, 1 << 16> chunk;
    while (count > 0) {
        const std::size_t size = count < chunk.size() ? static_cast<std::size_t>(count) : chunk.size();
        cipher_next_bytes(std::span(chunk.data(), size));
        if (!write_all(chunk.data(), size)) {
            std::fprintf(stderr, "orvan_keystream: write failed: %s\n", std::strerror(errno));
            return 1;
        }
        count -= size;
    }
    return 0;
}
