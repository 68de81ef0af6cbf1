#include "format/crypted_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string encoded(const CryptedHeader& header)
{
    HeaderBytes bytes{};
    const std::size_t length = encode_header(header, bytes);
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

std::vector<std::uint8_t> bytes_of(const std::string& text)
{
    return {text.begin(), text.end()};
}

TEST(CryptedHeader, WorkedExampleHasItsExactBytes)
{
    const CryptedHeader header = make_header(1234, 56, "LETTER.TXT", 0x0A1B2C3D);
    const std::string expected = std::string("    1234      56") + '\x0A' + "LETTER.TXT0A1B2C3D";
    EXPECT_EQ(encoded(header), expected);
    EXPECT_EQ(header_length(header), 35U);
}

TEST(CryptedHeader, NumberFieldsAtTheirLimits)
{
    EXPECT_EQ(encoded(make_header(0, 12345678, "", 0xABCD)),
              std::string("       012345678") + '\0' + "0000ABCD");
    EXPECT_EQ(encoded(make_header(99999999, 7, "X", 0xFFFFFFFF)),
              std::string("99999999       7") + '\x01' + "XFFFFFFFF");
}

TEST(CryptedHeader, LongestNameMakesA280ByteHeader)
{
    const std::string name(255, 'N');
    const CryptedHeader header = make_header(1, 2, name, 3);
    const std::string bytes = encoded(header);
    ASSERT_EQ(bytes.size(), 280U);
    EXPECT_EQ(static_cast<unsigned char>(bytes[16]), 255U);
    EXPECT_EQ(bytes.substr(17, 255), name);
    EXPECT_EQ(bytes.substr(272), "00000003");
}

TEST(CryptedHeader, DecodesWhatItEncodes)
{
    for (const std::string& name : {std::string(), std::string("A.TXT"), std::string(255, 'z')}) {
        const CryptedHeader header = make_header(33022, 98765432, name, 0x89ABCDEF);
        const auto bytes = bytes_of(encoded(header));
        const CryptedHeader back = decode_header(bytes);
        EXPECT_EQ(back.mix_offset, 33022U);
        EXPECT_EQ(back.wheel_offset, 98765432U);
        EXPECT_EQ(back.name_length, name.size());
        EXPECT_EQ(stored_name_of(back), name);
        EXPECT_EQ(back.plain_crc, 0x89ABCDEFU);
    }
}

// name_length follows wheel_offset directly; with a name of 48 to 57
// characters it is the code of a digit and must not extend the number.
TEST(CryptedHeader, ShortWheelOffsetBeforeADigitNameLength)
{
    for (std::size_t length = 48; length <= 57; ++length) {
        const std::string name(length, 'q');
        const auto bytes = bytes_of(encoded(make_header(5, 624, name, 0x12345678)));
        ASSERT_EQ(bytes[16], static_cast<std::uint8_t>('0' + (length - 48)));
        const CryptedHeader back = decode_header(bytes);
        EXPECT_EQ(back.wheel_offset, 624U) << length;
        EXPECT_EQ(back.name_length, length);
        EXPECT_EQ(back.plain_crc, 0x12345678U);
    }
}

TEST(CryptedHeader, ReadsEachNumberFieldByItself)
{
    struct Case {
        std::string mix_field;
        std::uint32_t mix_offset;
    };
    const Case cases[] = {
        {"      42", 42},
        {"42      ", 42},        // digits stop at the first other byte
        {"  12x456", 12},
        {"        ", 0},         // no digit reads 0
        {"abcdefgh", 0},
        {"-     17", 0},
        {"00001744", 1744},
    };
    for (const Case& c : cases) {
        const auto bytes = bytes_of(c.mix_field + "      77" + '\x00' + "00abcDEF");
        const CryptedHeader back = decode_header(bytes);
        EXPECT_EQ(back.mix_offset, c.mix_offset) << c.mix_field;
        EXPECT_EQ(back.wheel_offset, 77U);
        EXPECT_EQ(back.plain_crc, 0x00ABCDEFU);  // either case of hexadecimal
    }
}

TEST(CryptedHeader, HexFieldStopsAtANonDigit)
{
    const auto bytes = bytes_of(std::string("       1       2") + '\x00' + "  1AgFFF");
    EXPECT_EQ(decode_header(bytes).plain_crc, 0x1AU);
}

TEST(CryptedHeader, TruncatedWindowReadsAsFarAsItGoes)
{
    const std::string full = encoded(make_header(1234, 56, "LETTER.TXT", 0x0A1B2C3D));

    const CryptedHeader empty = decode_header({});
    EXPECT_EQ(empty.mix_offset, 0U);
    EXPECT_EQ(empty.wheel_offset, 0U);
    EXPECT_EQ(empty.name_length, 255U);
    EXPECT_EQ(static_cast<unsigned char>(empty.stored_name[0]), 0xFFU);
    EXPECT_EQ(empty.plain_crc, 0U);

    const CryptedHeader cut_in_mix = decode_header(bytes_of(full.substr(0, 6)));
    EXPECT_EQ(cut_in_mix.mix_offset, 12U);
    EXPECT_EQ(cut_in_mix.name_length, 255U);

    const CryptedHeader cut_in_name = decode_header(bytes_of(full.substr(0, 20)));
    EXPECT_EQ(cut_in_name.wheel_offset, 56U);
    EXPECT_EQ(cut_in_name.name_length, 10U);
    EXPECT_EQ(stored_name_of(cut_in_name), std::string("LET") + std::string(7, '\xFF'));
    EXPECT_EQ(cut_in_name.plain_crc, 0U);

    const CryptedHeader cut_in_crc = decode_header(bytes_of(full.substr(0, 31)));
    EXPECT_EQ(cut_in_crc.plain_crc, 0x0A1BU);
}

// What any encryption writes passes, with bytes after it (the body) or
// without; each field broken in any way a wrong key file could break it, and
// a window cut anywhere inside the header, fails.
TEST(CryptedHeader, OnlyHeadersAWriterCouldMakeAreWellFormed)
{
    const std::string good = encoded(make_header(1234, 56, "LETTER.TXT", 0x0A1B2C3D));
    ASSERT_EQ(good.size(), 35U);
    const auto with = [&good](std::size_t at, const std::string& bytes) {
        return good.substr(0, at) + bytes + good.substr(at + bytes.size());
    };
    struct Case {
        std::string window;
        bool well_formed;
    };
    const Case cases[] = {
        {good, true},
        {good + "body bytes", true},
        {encoded(make_header(0, 99999999, "", 0)), true},
        {encoded(make_header(7, 8, std::string(255, 'N'), 0xFFFFFFFF)) + "B", true},
        {with(17 + 10, "0a1b2c3d"), true},         // a CRC in lower case still reads
        {with(0, "        "), false},              // no digit at all
        {with(0, "   12 34"), false},              // a blank among the digits
        {with(0, "1234    "), false},              // blanks after the digits
        {with(0, "   +1234"), false},              // a sign
        {with(8, "      5x"), false},              // a letter in the wheel offset
        {with(8, std::string("      5\0", 8)), false},  // a zero byte ends no field
        {with(27, "0A1B2C3G"), false},             // not a hexadecimal digit
        {with(27, " A1B2C3D"), false},             // the CRC field is never padded with blanks
        {with(16, "\x09"), false},                 // a name length that moves the CRC field
        {with(16, "\x0C") + "ZZZZ", false},        // onto the name or the body
    };
    for (const Case& c : cases) {
        EXPECT_EQ(header_is_well_formed(bytes_of(c.window)), c.well_formed) << c.window;
    }
    for (std::size_t length = 0; length < good.size(); ++length) {
        EXPECT_FALSE(header_is_well_formed(bytes_of(good.substr(0, length)))) << length;
    }
}

}  // namespace
