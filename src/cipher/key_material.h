// The two blocks of key material from which cipher_init builds the cipher
// state. Their sizes are part of the crypted-file and key-file formats.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t MIX_BLOCK_SIZE = 256;
inline constexpr std::size_t WHEEL_BLOCK_SIZE = 1376;

using MixBlock = std::array<std::uint8_t, MIX_BLOCK_SIZE>;
using WheelBlock = std::array<std::uint8_t, WHEEL_BLOCK_SIZE>;
