/*
 * Checks read_number against a table of texts and the 32-bit results they must give. Every row
 * becomes a test of its own, run through one shared body, so a new case needs only a new row. The
 * rows cover white space, signs, where reading stops, and both limits.
 */
#include "driver/read_number.h"

#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

struct NumberCase {
    // Ends the test's name, so it must be unique in the table and hold only letters, digits or
    // underscores.
    const char* name;
    const char* text;
    // The signed result's bits read as unsigned: -1 is expected as 4294967295.
    std::uint32_t expected;
};

// The text, quoted and escaped: it also names the case in ctest's listing.
void PrintTo(const NumberCase& tried, std::ostream* out) { *out << ::testing::PrintToString(std::string(tried.text)); }

class ReadNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumberTest, ReadsAsTheLengthRuleSays)
{
    EXPECT_EQ(read_number(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// "-2147483649" is held at -2147483648, whose bits read 2147483648, while "4294967295" stops at
// 2147483647 instead of wrapping. "\xA0" and "5" are separate literals because the hexadecimal
// escape would otherwise take in the 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadNumberTest,
    ::testing::Values(NumberCase{"Zero", "0", 0}, NumberCase{"Plain", "2000", 2000},
                      NumberCase{"StopsAtALetter", "12ab", 12}, NumberCase{"MinusOneWraps", "-1", 4294967295U},
                      NumberCase{"BlanksAndPlusBefore", "  +7", 7},
                      NumberCase{"EveryWhiteSpaceBefore", " \t\n\v\f\r42", 42}, NumberCase{"NoHex", "0x10", 0},
                      NumberCase{"Empty", "", 0}, NumberCase{"NoDigits", "abc", 0}, NumberCase{"LonePlus", "+", 0},
                      NumberCase{"LoneMinus", "-", 0}, NumberCase{"PlusMinus", "+-5", 0},
                      NumberCase{"TwoMinus", "--5", 0}, NumberCase{"BlankAfterSign", "- 5", 0},
                      NumberCase{"StopsAtABlank", "5 6", 5}, NumberCase{"LeadingZeros", "007", 7},
                      NumberCase{"Largest", "2147483647", 2147483647U},
                      NumberCase{"OneOverLargest", "2147483648", 2147483647U},
                      NumberCase{"FarOverLargest", "99999999999999999999999999999999", 2147483647U},
                      NumberCase{"Smallest", "-2147483648", 2147483648U},
                      NumberCase{"OneUnderSmallest", "-2147483649", 2147483648U},
                      NumberCase{"FarUnderSmallest", "-99999999999999999999999999999999", 2147483648U},
                      NumberCase{"Unsigned32BitLargest", "4294967295", 2147483647U},
                      NumberCase{"MinusZero", "-0", 0}, NumberCase{"NoBreakSpaceIsNoBlank", "\xA0" "5", 0}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

}  // namespace
