// Where encryption takes its random numbers: the operating system's random
// source, or in tests one that gives chosen bytes or fails.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

// Fills all of `bytes` with random bytes; false when it cannot, and the
// bytes are then not to be used.
using RandomSource = std::function<bool(std::span<std::uint8_t> bytes)>;

// The operating system's random source: getrandom() on Linux, which waits
// until the system has gathered enough randomness after boot,
// BCryptGenRandom() on Windows, and crypto.getRandomValues() in the browser.
// False when the system refuses.
bool system_random_bytes(std::span<std::uint8_t> bytes);
