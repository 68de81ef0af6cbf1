/*
 * Measures a key file and turns two stretches of it into a cipher. The length is taken by
 * key_file_length and passed on to load_cipher, which has read_key_block fill the mix block and
 * then the wheel block. Reads that depend on a place in the file seek there first, so earlier
 * reads do not matter.
 */
#include "modes/key_material_file.h"

#include <algorithm>
#include <array>

#include "cipher/key_material.h"
#include "system/secret_memory.h"

Result<std::uint32_t> key_file_length(InputFile& key)
{
    constexpr std::uint64_t most = UINT32_MAX;
    if (const auto size = key.regular_size()) {
        return static_cast<std::uint32_t>(std::min(*size, most));
    }
    // A device or pipe has no size to ask; a never-ending one (/dev/zero) is
    // read only as far as the count can go.
    if (const Result<void> at_start = key.seek(0); !at_start) {
        return at_start.error();
    }
    std::array<std::uint8_t, 1 << 14> chunk;
    const WipedOnExit chunk_wiped(chunk);
    std::uint64_t count = 0;
    while (count < most) {
        const Result<std::size_t> got = key.read_unbuffered(chunk);
        if (!got) {
            return got.error();
        }
        // The 64-bit count can pass the limit by one: 262144 full chunks make 4294967296, which
        // the return brings back to 0xFFFFFFFF.
        count += *got;
        if (*got < chunk.size()) {
            break;
        }
    }
    return static_cast<std::uint32_t>(std::min(count, most));
}

Result<void> read_key_block(InputFile& key, std::uint32_t length, std::uint32_t position, std::span<std::uint8_t> block)
{
    // Testing position first keeps the subtraction from wrapping. With length 300, position 100
    // and a 256-byte block, 200 bytes are promised and 56 become 0xFF.
    const std::size_t promised =
        position >= length ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), length - position));
    if (promised > 0) {
        if (const Result<void> at = key.seek(position); !at) {
            return at;
        }
        const Result<std::size_t> got = key.read_unbuffered(block.first(promised));
        if (!got) {
            return got.error();
        }
        if (*got < promised) {
            return SystemError{0, FileRole::key};  // cut or rewritten: no error of the system's
        }
    }
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(promised), block.end(), std::uint8_t{0xFF});
    return {};
}

Result<Cipher> load_cipher(InputFile& key, std::uint32_t length, std::uint32_t mix_position,
                           std::uint32_t wheel_position)
{
    MixBlock mix;
    WheelBlock wheel;
    const WipedOnExit mix_wiped(mix);
    const WipedOnExit wheel_wiped(wheel);
    if (const Result<void> read = read_key_block(key, length, mix_position, mix); !read) {
        return read.error();
    }
    if (const Result<void> read = read_key_block(key, length, wheel_position, wheel); !read) {
        return read.error();
    }
    // The cipher is built inside the result before the wipers, destroyed on return, clear both
    // blocks.
    return Result<Cipher>(std::in_place, mix, wheel);
}
