/*
 * Runs switch_selector over one table of words under both SlashSwitches settings, so that each row
 * pins down what a word means on either kind of system.
 */
#include "driver/selector.h"

#include <gtest/gtest.h>

namespace {

TEST(SwitchSelector, OnlyDashWordsAndTheSlashFormsOfTheSystemAreSwitches)
{
    struct Case {
        const char* word;
        char where_paths_start_with_slash;
        char elsewhere;
    };
    // "/encrypt" goes on after its second character, so one_character gives '\0' and any_length
    // gives 'e'; "-encrypt" gives 'e' under both.
    const Case cases[] = {
        {"-e", 'e', 'e'},
        {"-encrypt", 'e', 'e'},
        {"-kKEY", 'k', 'k'},
        {"-", '\0', '\0'},
        {"/e", 'e', 'e'},
        {"/k", 'k', 'k'},
        {"/encrypt", '\0', 'e'},
        {"/media/usb/letter.crypt", '\0', 'm'},
        {"/", '\0', '\0'},
        {"letter.crypt", '\0', '\0'},
        {"xe", '\0', '\0'},
        {"e", '\0', '\0'},
        {"", '\0', '\0'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(switch_selector(c.word, SlashSwitches::one_character), c.where_paths_start_with_slash) << c.word;
        EXPECT_EQ(switch_selector(c.word, SlashSwitches::any_length), c.elsewhere) << c.word;
    }
}

}  // namespace
