// UTF-8 from code points, for text that arrives as UTF-16 (a parameter file
// saved so, the Windows console).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

inline bool is_high_surrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool is_low_surrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code point of a UTF-16 surrogate pair.
inline std::uint32_t code_point_of(std::uint32_t high, std::uint32_t low)
{
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Writes the UTF-8 form of `code_point` (at most U+10FFFF) into `bytes` and
// returns its length, 1 to 4.
std::size_t encode_utf8(std::uint32_t code_point, std::array<std::uint8_t, 4>& bytes);
