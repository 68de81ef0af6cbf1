/*
 * Runs a table of locale settings through the language choice, covering unset and empty values,
 * their precedence and the fallback to the system's language.
 */
#include "driver/orvan_language.h"

#include <gtest/gtest.h>

namespace {

struct LocaleCase {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    const char* system;
    OrvanLanguage expected;
};

TEST(OrvanLanguage, TheFirstLocaleVariableSetDecidesThenTheSystem)
{
    constexpr OrvanLanguage en = OrvanLanguage::english;
    constexpr OrvanLanguage de = OrvanLanguage::german;
    // In the row with "fr_FR" and a German system the variable still wins, and as it does not
    // begin with "de" the answer is English.
    const LocaleCase cases[] = {
        {nullptr, nullptr, nullptr, nullptr, en},
        {nullptr, nullptr, "de_DE.UTF-8", nullptr, de},
        {nullptr, "de_AT", "en_US.UTF-8", nullptr, de},
        {"en_GB.UTF-8", "de_DE", "de_DE", nullptr, en},
        {"", "", "de_CH.UTF-8", nullptr, de},
        {"C", nullptr, "de_DE", nullptr, en},
        {nullptr, nullptr, "deutsch", nullptr, de},
        {nullptr, nullptr, "fr_FR", "de", en},
        {nullptr, nullptr, nullptr, "de", de},
        {"", nullptr, "", "en", en},
    };
    for (const LocaleCase& c : cases) {
        // Null pointers are shown as "-", since streaming a null char pointer is undefined.
        EXPECT_EQ(language_of_locale(c.lc_all, c.lc_messages, c.lang, c.system), c.expected)
            << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_messages ? c.lc_messages : "-") << " "
            << (c.lang ? c.lang : "-") << " " << (c.system ? c.system : "-");
    }
}

}  // namespace
