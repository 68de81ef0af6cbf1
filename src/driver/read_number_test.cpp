/*
 * Runs read_number over a table of texts and the unsigned results expected for them, covering
 * signs, white space, missing digits and both limits.
 */
#include "driver/read_number.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace {

struct NumberCase {
    const char* text;
    std::uint32_t expected;
};

class ReadNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumberTest, ReadsAsTheLengthRuleSays)
{
    EXPECT_EQ(read_number(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// Negative results appear as their 32-bit pattern: "-1" gives 4294967295, and "-2147483649" stops
// at the lower limit, whose bits read as 2147483648. The last literal is split because \xA05 would
// be taken as one hex escape; the byte A0 is not among the white space skipped, so the result is
// 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadNumberTest,
    ::testing::Values(NumberCase{"0", 0}, NumberCase{"2000", 2000}, NumberCase{"12ab", 12},
                      NumberCase{"-1", 4294967295U}, NumberCase{"  +7", 7},
                      NumberCase{" \t\n\v\f\r42", 42}, NumberCase{"0x10", 0}, NumberCase{"", 0},
                      NumberCase{"abc", 0}, NumberCase{"+", 0}, NumberCase{"-", 0},
                      NumberCase{"+-5", 0}, NumberCase{"--5", 0}, NumberCase{"- 5", 0},
                      NumberCase{"5 6", 5}, NumberCase{"007", 7},
                      NumberCase{"2147483647", 2147483647U}, NumberCase{"2147483648", 2147483647U},
                      NumberCase{"99999999999999999999999999999999", 2147483647U},
                      NumberCase{"-2147483648", 2147483648U}, NumberCase{"-2147483649", 2147483648U},
                      NumberCase{"-99999999999999999999999999999999", 2147483648U},
                      NumberCase{"4294967295", 2147483647U}, NumberCase{"-0", 0},
                      NumberCase{"\xA0" "5", 0}));

}  // namespace
