/*
 * Converts between the header structure and its packed bytes, in which the name's length byte
 * decides where the CRC field begins. Writing goes from make_header to encode_header. Reading goes
 * through decode_header, which turns any window into some header and reports no failure, so
 * header_is_well_formed is the separate test of whether the bytes make sense.
 */
#include "format/crypted_header.h"

#include <algorithm>

namespace {

constexpr std::size_t NUMBER_FIELD_LENGTH = 8;
constexpr std::size_t WHEEL_OFFSET_AT = 8;
constexpr std::size_t NAME_LENGTH_AT = 16;
constexpr std::size_t NAME_AT = 17;

// "%8lu": right-aligned, padded with spaces.
void write_decimal(std::uint32_t value, std::uint8_t* field)
{
    std::size_t at = NUMBER_FIELD_LENGTH;
    // The body runs once even for 0, which becomes seven blanks and '0'. For 1234 the digits fill
    // positions 7 down to 4, and the four places before them are left for the blanks.
    do {
        field[--at] = static_cast<std::uint8_t>('0' + value % 10);
        value /= 10;
    } while (value != 0 && at != 0);
    std::fill(field, field + at, std::uint8_t{' '});
}

// "%08lX": eight upper-case digits, padded with zeros.
void write_hex(std::uint32_t value, std::uint8_t* field)
{
    constexpr char digits[] = "0123456789ABCDEF";
    for (std::size_t at = NUMBER_FIELD_LENGTH; at-- != 0; value >>= 4) {
        field[at] = static_cast<std::uint8_t>(digits[value & 0xF]);
    }
}

int digit_value(std::uint8_t byte, unsigned base)
{
    int value = -1;
    if (byte >= '0' && byte <= '9') {
        value = byte - '0';
    } else if (byte >= 'A' && byte <= 'F') {
        value = byte - 'A' + 10;
    } else if (byte >= 'a' && byte <= 'f') {
        value = byte - 'a' + 10;
    }
    // A letter read in base 10 has a value of 10 to 15 and is turned away here, so one function
    // serves both bases.
    return value < static_cast<int>(base) ? value : -1;
}

// The eight bytes of the field at `at`, fewer where the window ends.
std::span<const std::uint8_t> field_at(std::span<const std::uint8_t> window, std::size_t at)
{
    // This must come before the subtraction below, which would wrap around to a huge length for a
    // field that starts past the end.
    if (at >= window.size()) {
        return {};
    }
    return window.subspan(at, std::min(NUMBER_FIELD_LENGTH, window.size() - at));
}

// Eight digits of either base fit 32 bits, so no value can overflow.
std::uint32_t read_number_field(std::span<const std::uint8_t> field, unsigned base)
{
    std::size_t at = 0;
    while (at < field.size() && field[at] == ' ') {
        ++at;
    }
    std::uint32_t value = 0;
    for (; at < field.size(); ++at) {
        const int digit = digit_value(field[at], base);
        if (digit < 0) {
            break;
        }
        value = value * base + static_cast<std::uint32_t>(digit);
    }
    return value;
}

// "%8lu" of a value below 100,000,000: blanks, then digits to the end.
bool is_decimal_field(std::span<const std::uint8_t> field)
{
    const auto first_digit = std::find_if(field.begin(), field.end(), [](std::uint8_t byte) { return byte != ' '; });
    // A field of blanks alone needs its own test, because all_of is true for an empty range.
    return first_digit != field.end() &&
           std::all_of(first_digit, field.end(), [](std::uint8_t byte) { return digit_value(byte, 10) >= 0; });
}

bool is_hex_field(std::span<const std::uint8_t> field)
{
    return std::all_of(field.begin(), field.end(), [](std::uint8_t byte) { return digit_value(byte, 16) >= 0; });
}

}  // namespace

bool header_is_well_formed(std::span<const std::uint8_t> window)
{
    // The first comparison guards the read of the length byte in the second. Once both pass, every
    // field lies inside the window: a name of 10 bytes needs 35, and its CRC field takes positions
    // 27 to 34.
    if (window.size() <= NAME_LENGTH_AT || window.size() < HEADER_FIXED_LENGTH + window[NAME_LENGTH_AT]) {
        return false;
    }
    const std::size_t crc_at = NAME_AT + window[NAME_LENGTH_AT];
    return is_decimal_field(window.subspan(0, NUMBER_FIELD_LENGTH)) &&
           is_decimal_field(window.subspan(WHEEL_OFFSET_AT, NUMBER_FIELD_LENGTH)) &&
           is_hex_field(window.subspan(crc_at, NUMBER_FIELD_LENGTH));
}

CryptedHeader make_header(std::uint32_t mix_offset, std::uint32_t wheel_offset,
                          std::string_view name, std::uint32_t plain_crc)
{
    CryptedHeader header;
    header.mix_offset = mix_offset;
    header.wheel_offset = wheel_offset;
    // The limit keeps the cast from wrapping: a name of 256 characters would otherwise get length
    // 0. A longer name is cut to its first 255 characters.
    header.name_length = static_cast<std::uint8_t>(std::min(name.size(), STORED_NAME_MAX));
    std::copy_n(name.begin(), header.name_length, header.stored_name.begin());
    header.plain_crc = plain_crc;
    return header;
}

std::string_view stored_name_of(const CryptedHeader& header)
{
    return {header.stored_name.data(), header.name_length};
}

std::size_t header_length(const CryptedHeader& header)
{
    return HEADER_FIXED_LENGTH + header.name_length;
}

std::size_t encode_header(const CryptedHeader& header, HeaderBytes& out)
{
    write_decimal(header.mix_offset, &out[0]);
    write_decimal(header.wheel_offset, &out[WHEEL_OFFSET_AT]);
    out[NAME_LENGTH_AT] = header.name_length;
    std::copy_n(header.stored_name.begin(), header.name_length, &out[NAME_AT]);
    write_hex(header.plain_crc, &out[NAME_AT + header.name_length]);
    return header_length(header);
}

CryptedHeader decode_header(std::span<const std::uint8_t> window)
{
    constexpr std::uint8_t missing = 0xFF;
    CryptedHeader header;
    header.mix_offset = read_number_field(field_at(window, 0), 10);
    header.wheel_offset = read_number_field(field_at(window, WHEEL_OFFSET_AT), 10);
    header.name_length = NAME_LENGTH_AT < window.size() ? window[NAME_LENGTH_AT] : missing;
    // The length is at most 255, the size of stored_name, so the index stays inside the array even
    // for a missing length byte.
    for (std::size_t i = 0; i < header.name_length; ++i) {
        const std::size_t at = NAME_AT + i;
        header.stored_name[i] = static_cast<char>(at < window.size() ? window[at] : missing);
    }
    header.plain_crc = read_number_field(field_at(window, NAME_AT + header.name_length), 16);
    return header;
}
