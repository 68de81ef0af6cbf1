// What the test of docs/vectors.json and the program that writes it
// (scripts/make_vectors.cpp) share: lower-case hexadecimal, SHA-256, and the
// key file that mode -m makes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

std::string hex_of(std::span<const std::uint8_t> bytes);

// The bytes of lower-case hexadecimal text; nothing when it is not that
// (an odd length, a character outside 0-9 and a-f).
std::optional<std::vector<std::uint8_t>> bytes_of_hex(std::string_view text);

// The SHA-256 of `bytes`, in lower-case hexadecimal.
std::string sha256_hex(std::span<const std::uint8_t> bytes);

// The key file that make_key_file writes for `authentication` (its bytes,
// without a zero byte) and `length`, made under `path` and read back;
// nothing unless the run ends with "The key file was created!".
std::optional<std::vector<std::uint8_t>> key_file_made(const std::string& authentication,
                                                        std::uint32_t length, const std::string& path);
