#include "fileops/base_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BaseName, KeepsThePartAfterTheLastColonOrBackslash)
{
    struct Case {
        const char* path;
        const char* name;
    };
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
        std::string name;
        bool usable;
    };
    const Case cases[] = {
        {"X.TXT", true},
        {"..X", true},
        {"\xFF\xFF", true},
        {"A B~", true},  // blank and 0x7E are printable
        {"\x80\x81", true},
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
        EXPECT_EQ(usable_plain_name(c.name), c.usable) << testing::PrintToString(c.name);
    }
}

}  // namespace
