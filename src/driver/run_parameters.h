// The parameters of one run, gathered from the command line and the
// parameter file. Text fields are zero-terminated and start empty.
#pragma once

#include <array>
#include <cstdint>

#include "format/plain_path.h"

// What `--help` (or `/?`) or `--version` asks for instead of a run.
enum class InfoRequest : std::uint8_t { none, help, version };

struct RunParameters {
    std::uint8_t mode = 0;  // 0 none, 1 encrypt, 2 decrypt, 3 make key file
    PlainPath plain_file{};
    PathField crypted_file{};
    PathField key_file{};
    PathField parameter_file{};
    // Its length is part of how a key file is made, so it keeps the width
    // the format has always had.
    std::array<char, 256> authentication{};
    std::uint32_t requested_length = 0;
    std::int16_t status = 12;
    InfoRequest info = InfoRequest::none;  // the first of --help, /? and --version given
};

inline constexpr std::uint8_t MODE_NONE = 0;
inline constexpr std::uint8_t MODE_ENCRYPT = 1;
inline constexpr std::uint8_t MODE_DECRYPT = 2;
inline constexpr std::uint8_t MODE_MAKE_KEY_FILE = 3;

inline constexpr std::int16_t STATUS_INFO_SHOWN = 0;
inline constexpr std::int16_t STATUS_USAGE_OR_REFUSED = 11;
inline constexpr std::int16_t STATUS_RAN = 12;
inline constexpr std::int16_t STATUS_NO_PARAMETER_FILE = 14;
