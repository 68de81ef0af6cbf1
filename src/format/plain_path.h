// The driver's field for the plain file's path, shared with decryption.
#pragma once

#include <array>
#include <cstddef>

// The most bytes of a path given for the key file, the parameter file, the
// crypted file or the plain file: as long as a path the systems take.
inline constexpr std::size_t PATH_MOST_BYTES = 4095;

// A path of up to PATH_MOST_BYTES bytes and a terminating zero.
using PathField = std::array<char, PATH_MOST_BYTES + 1>;

using PlainPath = PathField;
