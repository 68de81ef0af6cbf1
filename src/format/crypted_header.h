// The header at the start of every crypted file: the two offsets of the
// body's key material in the key file, the plain file's name and its CRC-32.
// On disk: "%8lu" mix_offset, "%8lu" wheel_offset, one byte name_length, the
// name's bytes, "%08lX" plain_crc; 25 + name_length bytes, at most 280.
// docs/format.md describes the whole crypted file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

inline constexpr std::size_t HEADER_FIXED_LENGTH = 25;  // header bytes besides the stored name
inline constexpr std::size_t STORED_NAME_MAX = 255;
inline constexpr std::size_t HEADER_MAX_LENGTH = HEADER_FIXED_LENGTH + STORED_NAME_MAX;
// Decryption reads this many bytes (or the whole file when shorter) as the
// header window: the longest header and one byte more.
inline constexpr std::size_t HEADER_WINDOW_LENGTH = 281;

struct CryptedHeader {
    std::uint32_t mix_offset = 0;
    std::uint32_t wheel_offset = 0;
    std::uint8_t name_length = 0;
    std::array<char, STORED_NAME_MAX> stored_name{};  // the first name_length characters
    std::uint32_t plain_crc = 0;
};

using HeaderBytes = std::array<std::uint8_t, HEADER_MAX_LENGTH>;

// A header for a plain file of the stored name `name`, which must have at
// most 255 characters; both offsets must be below 100,000,000.
CryptedHeader make_header(std::uint32_t mix_offset, std::uint32_t wheel_offset,
                          std::string_view name, std::uint32_t plain_crc);

std::string_view stored_name_of(const CryptedHeader& header);

// 25 + name_length: where the body starts.
std::size_t header_length(const CryptedHeader& header);

// Writes the header's bytes in plain to the start of `out`; returns how many
// (header_length).
std::size_t encode_header(const CryptedHeader& header, HeaderBytes& out);

// Whether `window`, the plain bytes at the start of a crypted file (as many
// as the file has, up to HEADER_WINDOW_LENGTH), holds a header an encryption
// could have written: each offset field blanks followed by at least one
// decimal digit, eight bytes in all; the CRC field eight hexadecimal digits
// (either case); all 25 + name_length bytes within the window. A wrong key
// file, or a crypted file cut inside its header, almost never passes.
bool header_is_well_formed(std::span<const std::uint8_t> window);

// Reads a header from the plain bytes at the start of a crypted file;
// `window` holds as many as the file has. Each number comes from its own
// eight bytes only: leading spaces skipped, then digits up to the first
// other byte or the field's end; no digit reads 0; hexadecimal in either
// case. A byte past the window's end is the end of the file: a missing
// name_length counts as 255, a missing name byte as 0xFF, and a number ends
// there.
CryptedHeader decode_header(std::span<const std::uint8_t> window);
