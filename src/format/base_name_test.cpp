#include "format/base_name.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/file_layer_testing.h"

namespace {

// Encryption stores this part and decryption restores a stored name to it,
// so no folder ever goes into a crypted file or comes out of one.
TEST(BaseName, KeepsThePartAfterTheLastColonBackslashOrSlash)
{
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"D:\\DATA\\PLAN.DOC", "PLAN.DOC"},
        {"PLAN.DOC", "PLAN.DOC"},
        {"A:REPORT", "REPORT"},
        {"DATA/PLAN.DOC", "PLAN.DOC"},
        {"/home/user/medical/letter.txt", "letter.txt"},
        {"C:\\X\\sub/dir/F", "F"},
        {"sub/dir\\F", "F"},
        {"..\\X.TXT", "X.TXT"},
        {"../../etc/X.TXT", "X.TXT"},
        {"/dev/stdin", "stdin"},
        {"", ""},
        {"D:\\DATA\\", ""},
        {"DIR/", ""},
        {"C:", ""},
        {"\\", ""},
        {"a/..", ".."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base_name(c.path), c.name) << c.path;
    }
}

TEST(UsablePlainName, RefusesNamesThatNameNoFileOfTheFolder)
{
    struct Case {
        std::string name;
        bool usable;
    };
    const Case cases[] = {
        {"X.TXT", true},
        {"X..Y", true},
        {"A B~", true},  // blank and 0x7E are printable
        {"", false},
        {".", false},
        {"..", false},
        {"..X", false},  // hidden: no DOS or Windows name begins with a dot
        {".bashrc", false},
        {".profile", false},
        {std::string("AB\0CD", 5), false},
        {"\x01X", false},
        {"X\x1F", false},
        {"A\nB", false},
        {"A\rB", false},
        {"A\tB", false},
        {"\x1B[2J", false},
        {"DEL\x7F", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(usable_plain_name(c.name), c.usable) << testing::PrintToString(c.name);
    }
}

// Names that Windows would take for a device or change, and bytes that are
// not UTF-8, are refused there; elsewhere they are names like any other, as
// a DOS system may have stored them (in its own code page, say).
TEST(UsablePlainName, RefusesOnWindowsWhatWindowsWouldMisread)
{
    const char* windows_misreads[] = {
        "CON", "con", "Nul", "PRN.TXT", "aux.c", "CON .TXT", "COM1", "com9.log", "LPT1", "lpt3.x.y", "COM0",
        "CONIN$", "COM\xC2\xB9", "A<B", "A>B", "A\"B", "A|B", "A?B", "A*B", "ENDS.", "ENDS ",
        "\xFF\xFF", "M\x9ALLER.TXT", "\xC3", "\xED\xA0\x80",
    };
    for (const char* name : windows_misreads) {
        EXPECT_EQ(usable_plain_name(name), !ON_WINDOWS) << name;
    }
    const char* every_system_keeps[] = {
        "CONSOLE", "COM10", "LPT", "NULL.TXT", "XCON", "A.CON", "COM1X", "A.B.C", ("Gr\xC3\xBC\xC3\x9F" "e.txt"),
        "A B.TXT", "LETTER.TXT",
    };
    for (const char* name : every_system_keeps) {
        EXPECT_TRUE(usable_plain_name(name)) << name;
    }
}

TEST(ShownName, NoByteOutsidePrintableAsciiReachesTheTerminal)
{
    struct Case {
        std::string name;
        const char* shown;
    };
    const Case cases[] = {
        {"LETTER.TXT", "LETTER.TXT"},
        {"A B~!", "A B~!"},
        {"D:\\X", "D:\\\\X"},  // a backslash is doubled, so "\\x41" stays apart from 'A'
        {"\x1B[2J", "\\x1B[2J"},
        {"LOG\nX\r", "LOG\\x0AX\\x0D"},
        {std::string("A\0B", 3), "A\\x00B"},
        {"\x7F\x80\x9B\xFF", "\\x7F\\x80\\x9B\\xFF"},
        {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\\xC3\\xBC\\xC3\\x9Fe"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown_name(c.name), c.shown) << testing::PrintToString(c.name);
    }
}

}  // namespace
