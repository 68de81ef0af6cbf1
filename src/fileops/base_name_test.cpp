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
    EXPECT_TRUE(usable_plain_name("X.TXT"));
    EXPECT_TRUE(usable_plain_name("..X"));
    EXPECT_TRUE(usable_plain_name("\xFF\xFF"));
    EXPECT_FALSE(usable_plain_name(""));
    EXPECT_FALSE(usable_plain_name("."));
    EXPECT_FALSE(usable_plain_name(".."));
    EXPECT_FALSE(usable_plain_name(std::string("AB\0CD", 5)));
}

}  // namespace
