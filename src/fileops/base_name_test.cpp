/*
 * Checks the two ways of cutting a path and the test that a restored name must pass, each from a
 * table of cases. The last test expects different answers on Windows and elsewhere, chosen by
 * ON_WINDOWS, so both systems run the same list.
 */
#include "fileops/base_name.h"

#include <gtest/gtest.h>

#include <string>

#include "fileops/file_layer_testing.h"

namespace {

TEST(BaseName, KeepsThePartAfterTheLastColonOrBackslash)
{
    struct Case {
        const char* path;
        const char* name;
    };
    // In "C:\X\sub/dir/F" the last separator is the backslash after X, so "sub/dir/F" remains. A
    // path that ends in ':' or '\' leaves nothing after it.
    const Case cases[] = {
        {"D:\\DATA\\PLAN.DOC", "PLAN.DOC"},
        {"D:\\DOCS\\LETTER.TXT", "LETTER.TXT"},
        {"PLAN.DOC", "PLAN.DOC"},
        {"A:REPORT", "REPORT"},
        {"DATA/PLAN.DOC", "DATA/PLAN.DOC"},
        {"C:\\X\\sub/dir/F", "sub/dir/F"},
        {"", ""},
        {"D:\\DATA\\", ""},
        {"C:", ""},
        {"\\", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base_name(c.path), c.name) << c.path;
    }
}

TEST(LastNamePart, AlsoCutsAtSlashes)
{
    struct Case {
        const char* stored;
        const char* part;
    };
    // "a/.." gives "..": cutting alone does not make a name usable, and usable_plain_name has to
    // refuse this one.
    const Case cases[] = {
        {"D:\\X.TXT", "X.TXT"},
        {"..\\X.TXT", "X.TXT"},
        {"DATA/X.TXT", "X.TXT"},
        {"../../etc/X.TXT", "X.TXT"},
        {"/abs/X.TXT", "X.TXT"},
        {"X.TXT", "X.TXT"},
        {"DIR/", ""},
        {"", ""},
        {"a/..", ".."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(last_name_part(c.stored), c.part) << c.stored;
    }
}

TEST(UsablePlainName, RefusesNamesThatNameNoFileOfTheFolder)
{
    struct Case {
        // A std::string rather than a char pointer, so that a name can hold a zero byte.
        std::string name;
        bool usable;
    };
    // "..X" is accepted because only the exact names "." and ".." are refused. The name with a
    // zero byte is built with its length, 5, as it would otherwise end after "AB".
    const Case cases[] = {
        {"X.TXT", true},
        {"..X", true},
        {"A B~", true},  // blank and 0x7E are printable
        {"", false},
        {".", false},
        {"..", false},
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
        // PrintToString shows control bytes in escaped form, which keeps a failure message
        // readable.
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
        // One expectation serves both systems: refused where ON_WINDOWS is true, accepted where it
        // is false.
        EXPECT_EQ(usable_plain_name(name), !ON_WINDOWS) << name;
    }
    // Near misses of the device names, such as "COM10" and "A.CON", must stay usable. One literal
    // is split before "e.txt" because 'e' is a hex digit and would be read as part of the escape
    // \x9F.
    const char* every_system_keeps[] = {
        "CONSOLE", "COM10", "LPT", "NULL.TXT", "XCON", "A.CON", "COM1X", ".HIDDEN", "Gr\xC3\xBC\xC3\x9F" "e.txt",
        "A B.TXT", "LETTER.TXT",
    };
    for (const char* name : every_system_keeps) {
        EXPECT_TRUE(usable_plain_name(name)) << name;
    }
}

}  // namespace
