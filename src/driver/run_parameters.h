// The parameters of one run, gathered from the command line and the
// parameter file. Text fields are zero-terminated and start empty.
#pragma once

#include <array>
#include <cstdint>

#include "fileops/plain_path.h"

struct RunParameters {
    std::uint8_t mode = 0;  // 0 none, 1 encrypt, 2 decrypt, 3 make key file
    PlainPath plain_file{};
    std::array<char, 257> crypted_file{};
    std::array<char, 64> key_file{};
    std::array<char, 64> parameter_file{};
    std::array<char, 256> authentication{};
    std::uint32_t requested_length = 0;
    std::int16_t status = 12;
};

inline constexpr std::uint8_t MODE_NONE = 0;
inline constexpr std::uint8_t MODE_ENCRYPT = 1;
inline constexpr std::uint8_t MODE_DECRYPT = 2;
inline constexpr std::uint8_t MODE_MAKE_KEY_FILE = 3;

inline constexpr std::int16_t STATUS_USAGE_OR_REFUSED = 11;
inline constexpr std::int16_t STATUS_RAN = 12;
inline constexpr std::int16_t STATUS_NO_PARAMETER_FILE = 14;
