#include "modes/key_material_file.h"

#include <algorithm>
#include <array>

#include "cipher/key_material.h"
#include "system/secret_memory.h"

std::optional<std::uint32_t> key_file_length(InputFile& key)
{
    constexpr std::uint64_t most = UINT32_MAX;
    if (const auto size = key.regular_size()) {
        return static_cast<std::uint32_t>(std::min(*size, most));
    }
    // A device or pipe has no size to ask; a never-ending one (/dev/zero) is
    // read only as far as the count can go.
    if (!key.seek(0)) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 1 << 14> chunk;
    const WipedOnExit chunk_wiped(chunk);
    std::uint64_t count = 0;
    while (count < most) {
        const std::size_t got = key.read_unbuffered(chunk);
        count += got;
        if (got < chunk.size()) {
            break;
        }
    }
    if (key.failed()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::min(count, most));
}

bool read_key_block(InputFile& key, std::uint32_t position, std::span<std::uint8_t> block)
{
    if (!key.seek(position)) {
        return false;
    }
    const std::size_t got = key.read_unbuffered(block);
    if (key.failed()) {
        return false;
    }
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(got), block.end(), std::uint8_t{0xFF});
    return true;
}

std::optional<Cipher> load_cipher(InputFile& key, std::uint32_t mix_position, std::uint32_t wheel_position)
{
    MixBlock mix;
    WheelBlock wheel;
    const WipedOnExit mix_wiped(mix);
    const WipedOnExit wheel_wiped(wheel);
    if (!read_key_block(key, mix_position, mix) || !read_key_block(key, wheel_position, wheel)) {
        return std::nullopt;
    }
    return std::optional<Cipher>(std::in_place, mix, wheel);
}
