/*
 * Picks the length from the code point's range, puts the length mark and the top bits in the first
 * byte, and six bits in each byte after it; array bytes past the returned length keep their old
 * values.
 */
#include "system/utf8.h"

std::size_t encode_utf8(std::uint32_t code_point, std::array<std::uint8_t, 4>& bytes)
{
    if (code_point < 0x80) {
        bytes[0] = static_cast<std::uint8_t>(code_point);
        return 1;
    }
    if (code_point < 0x800) {
        bytes[0] = static_cast<std::uint8_t>(0xC0 | (code_point >> 6));
        bytes[1] = static_cast<std::uint8_t>(0x80 | (code_point & 0x3F));
        return 2;
    }
    // U+20AC comes here: 0xE0 | 0x2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
    if (code_point < 0x10000) {
        bytes[0] = static_cast<std::uint8_t>(0xE0 | (code_point >> 12));
        bytes[1] = static_cast<std::uint8_t>(0x80 | ((code_point >> 6) & 0x3F));
        bytes[2] = static_cast<std::uint8_t>(0x80 | (code_point & 0x3F));
        return 3;
    }
    bytes[0] = static_cast<std::uint8_t>(0xF0 | (code_point >> 18));
    bytes[1] = static_cast<std::uint8_t>(0x80 | ((code_point >> 12) & 0x3F));
    bytes[2] = static_cast<std::uint8_t>(0x80 | ((code_point >> 6) & 0x3F));
    bytes[3] = static_cast<std::uint8_t>(0x80 | (code_point & 0x3F));
    return 4;
}
