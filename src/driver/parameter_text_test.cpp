/*
 * Writes byte sequences to a scratch file, reads them back through ParameterText and compares the
 * UTF-8 that comes out. The table covers marks, both UTF-16 orders and broken surrogates, and
 * expects no failure to be reported. A separate test makes reads fail at chosen points, where the
 * text must end without a replacement character.
 */
#include "driver/parameter_text.h"

#include <cerrno>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/file_layer_testing.h"

namespace {

using namespace std::string_literals;

struct TextCase {
    std::string name;
    std::string file;  // the file's bytes
    std::string text;  // what ParameterText hands on
};

// Found by GoogleTest through the argument's type, so a failing case is reported by its name
// rather than by its raw bytes.
void PrintTo(const TextCase& tried, std::ostream* out) { *out << tried.name; }

// "-a Schlüssel 😀\n" in UTF-8: a two-byte and a four-byte character.
const std::string UTF8_LINE = "-a Schl\xC3\xBCssel \xF0\x9F\x98\x80\n";
// The `s` suffix keeps the zero bytes; a plain literal would end at the first one. The last
// character is the pair D83D DE00, stored low byte first.
const std::string UTF16LE_LINE = "-\0a\0 \0S\0c\0h\0l\0\xFC\0s\0s\0e\0l\0 \0\x3D\xD8\x00\xDE\n\0"s;
const std::string UTF16BE_LINE = "\0-\0a\0 \0S\0c\0h\0l\0\xFC\0s\0s\0e\0l\0 \xD8\x3D\xDE\x00\0\n"s;

std::vector<TextCase> text_cases()
{
    // In OddLastByte the lone 6B becomes EF BF BD, as it is half a unit. In
    // HighSurrogateThenHighSurrogatePair the units are D83D D83D DE00: the first is replaced, and
    // the second must be held back so that it can still pair with the third.
    return {
        {"PlainBytesAsTheyAre", "-k key\n\xFF\xFE", "-k key\n\xFF\xFE"},
        {"Empty", "", ""},
        {"Utf8MarkSkipped", "\xEF\xBB\xBF" + UTF8_LINE, UTF8_LINE},
        {"Utf8MarkOnly", "\xEF\xBB\xBF", ""},
        {"Utf8MarkLaterIsKept", "-k\xEF\xBB\xBF\n", "-k\xEF\xBB\xBF\n"},
        {"OnlyOneUtf8MarkSkipped", "\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF"},
        {"ShortOfAMark", "\xEF\xBB", "\xEF\xBB"},
        {"Utf16LittleEndian", "\xFF\xFE" + UTF16LE_LINE, UTF8_LINE},
        {"Utf16BigEndian", "\xFE\xFF" + UTF16BE_LINE, UTF8_LINE},
        {"Utf16MarkOnly", "\xFF\xFE", ""},
        {"Utf16ThreeByteCharacter", "\xFF\xFE\xAC\x20"s, "\xE2\x82\xAC"},
        {"Utf16ZeroAndCtrlZStayBytes", "\xFF\xFE\0\0\x1A\0"s, "\0\x1A"s},
        {"OddLastByte", "\xFF\xFE-\0k"s, "-\xEF\xBF\xBD"},
        {"LoneHighSurrogateThenAnUnit", "\xFF\xFE\x3D\xD8-\0"s, "\xEF\xBF\xBD-"},
        {"LoneHighSurrogateAtTheEnd", "\xFF\xFE\x3D\xD8"s, "\xEF\xBF\xBD"},
        {"HighSurrogateThenHighSurrogatePair", "\xFF\xFE\x3D\xD8\x3D\xD8\x00\xDE"s, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"LoneLowSurrogate", "\xFE\xFF\xDE\x00\0x"s, "\xEF\xBF\xBDx"},
    };
}

// Stops alike at the end and at a failure, so the tests check failed() separately.
std::string read_all(ParameterText& text)
{
    std::string bytes;
    while (const std::optional<std::uint8_t> byte = text.next()) {
        bytes.push_back(static_cast<char>(*byte));
    }
    return bytes;
}

class ParameterTextTest : public ::testing::TestWithParam<TextCase> {
protected:
    ScratchFolder folder;
};

TEST_P(ParameterTextTest, HandsOnUtf8)
{
    const TextCase& tried = GetParam();
    const std::string path = folder / "run.par";
    write_whole_file(path, std::vector<std::uint8_t>(tried.file.begin(), tried.file.end()));
    Result<InputFile> file = InputFile::open(system_file_layer(), path.c_str());
    ASSERT_TRUE(file);
    ParameterText text(*file);
    EXPECT_EQ(read_all(text), tried.text);
    EXPECT_FALSE(text.failed());
}

// The case names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, ParameterTextTest, ::testing::ValuesIn(text_cases()),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });


// A read that fails inside a UTF-16 unit or pair gives nothing for it, not
// a replacement character that would pass for the file's last byte.
TEST(ParameterTextFailure, AFailedReadInsideAUnitEndsTheText)
{
    ScratchFolder folder;
    const std::string path = folder / "run.par";
    const std::string bytes = "\xFF\xFE-\0\x3D\xD8\x00\xDE"s;
    write_whole_file(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    // The budgets cut the reads inside the unit of "-" (after 3 bytes), inside the high surrogate
    // (after 5) and inside the low surrogate (after 7). Only from 4 bytes on is "-" complete.
    for (const std::size_t budget : {3U, 5U, 7U}) {
        const FileLayer failing = reads_that_fail_after(budget);
        Result<InputFile> file = InputFile::open(failing, path.c_str());
        ASSERT_TRUE(file);
        ParameterText text(*file);
        EXPECT_EQ(read_all(text), budget < 4 ? "" : "-") << budget;
        EXPECT_TRUE(text.failed()) << budget;
    }
}

}  // namespace
