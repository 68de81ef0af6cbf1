// The driver's field for the plain file's path, shared with decryption.
#pragma once

#include <array>

// Up to 256 characters and a terminating zero.
using PlainPath = std::array<char, 257>;
