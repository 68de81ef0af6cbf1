/*
 * Feeds argument lists to the parser and compares the options, or the usage error with its
 * placeholder values, with what is expected. Two helpers keep the cases short, one passing a list
 * on and the other unpacking the options. Accepted spellings and refused lines are kept in tables,
 * and the search for the nearest word is also tested directly.
 */
#include "driver/orvan_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes the vector by value, so that a braced list can be passed and stays alive while the
// parser's span refers to it.
std::variant<OrvanOptions, UsageError> parsed(std::vector<std::string> arguments)
{
    return parse_orvan_arguments(arguments);
}

// An unexpected usage error is recorded as a failure and default options are returned, so the test
// goes on to its other checks instead of ending in the exception std::get would throw.
OrvanOptions options_of(std::vector<std::string> arguments)
{
    auto result = parsed(arguments);
    if (const auto* error = std::get_if<UsageError>(&result)) {
        ADD_FAILURE() << "usage error " << static_cast<int>(error->text);
        return {};
    }
    return std::get<OrvanOptions>(result);
}

TEST(OrvanOptions, OptionsStandBeforeOrAfterTheFilesInAnyOfTheirForms)
{
    // All four lines must give the same options. The third names the key twice, and the later
    // "office.key" replaces the value joined to the first "-k".
    const std::vector<std::vector<std::string>> spellings = {
        {"encrypt", "-k", "office.key", "-fq", "-j3", "a", "b"},
        {"encrypt", "a", "b", "--key=office.key", "--force", "--quiet", "--jobs", "3"},
        {"-kofficekey-ignored", "encrypt", "a", "-k", "office.key", "b", "-f", "-q", "-j", "3"},
        {"--jobs=3", "-q", "encrypt", "-f", "--key", "office.key", "a", "b"},
    };
    for (const auto& arguments : spellings) {
        const OrvanOptions options = options_of(arguments);
        EXPECT_EQ(options.command, OrvanCommand::encrypt);
        EXPECT_EQ(options.key, "office.key");
        EXPECT_TRUE(options.force);
        EXPECT_TRUE(options.quiet);
        EXPECT_EQ(options.jobs, 3U);
        EXPECT_EQ(options.files, (std::vector<std::string>{"a", "b"}));
    }
}

TEST(OrvanOptions, DoubleDashEndsTheOptionsAndDashIsAFile)
{
    // Behind "--" even "-f" and "--json" are files, which is why both flags must stay false.
    const OrvanOptions options = options_of({"decrypt", "-k", "k", "--", "-f", "--json", "-"});
    EXPECT_FALSE(options.force);
    EXPECT_FALSE(options.json);
    EXPECT_EQ(options.files, (std::vector<std::string>{"-f", "--json", "-"}));
    // A lone "-" does not end the options, so the "-o" after it still takes "out" as its value.
    EXPECT_EQ(options_of({"decrypt", "-k", "k", "-", "-o", "out"}).files, (std::vector<std::string>{"-"}));
}

TEST(OrvanOptions, KeygenTakesItsLengthAndKeepsTheDefault)
{
    // 2000 and 4294967295 are the two ends of the accepted range; their neighbours 1999 and
    // 4294967296 are refused in the table of usage errors.
    EXPECT_EQ(options_of({"keygen", "k"}).length, 100000U);
    EXPECT_EQ(options_of({"keygen", "-l", "2000", "k"}).length, 2000U);
    EXPECT_EQ(options_of({"keygen", "--length=4294967295", "k"}).length, 4294967295U);
}

struct UsageCase {
    std::vector<std::string> arguments;
    OrvanText text;
    // In the order in which the message takes them.
    std::vector<std::string> values;
};

TEST(OrvanOptions, EachUsageErrorNamesWhatIsWrong)
{
    // Most rows are valid but for one fault, since only the first one found is reported. "-j -1"
    // shows that "-1" is read as the value and not as an unknown option, and "insp" is found by
    // its beginning, being three edits away from "inspect".
    const std::vector<UsageCase> cases = {
        {{}, OrvanText::no_command, {}},
        {{"-q"}, OrvanText::no_command, {}},
        {{"encrpyt", "a"}, OrvanText::unknown_command_nearest, {"encrpyt", "encrypt"}},
        {{"decript", "a"}, OrvanText::unknown_command_nearest, {"decript", "decrypt"}},
        {{"insp", "a"}, OrvanText::unknown_command_nearest, {"insp", "inspect"}},
        {{"frobnicate", "a"}, OrvanText::unknown_command, {"frobnicate"}},
        {{"encrypt", "--forse", "a"}, OrvanText::unknown_option_nearest, {"--forse", "--force"}},
        {{"encrypt", "--colour", "a"}, OrvanText::unknown_option, {"--colour"}},
        {{"encrypt", "-x", "a"}, OrvanText::unknown_option, {"-x"}},
        {{"encrypt", "a", "-k"}, OrvanText::option_needs_value, {"-k"}},
        {{"encrypt", "--force=yes", "a"}, OrvanText::option_takes_no_value, {"--force"}},
        {{"verify", "-k", "k", "--suffix", ".x", "a"}, OrvanText::option_not_for_command, {"--suffix", "verify", "verify"}},
        {{"-l", "3000", "encrypt", "-k", "k", "a"}, OrvanText::option_not_for_command, {"-l", "encrypt", "encrypt"}},
        {{"keygen", "-k", "k", "out"}, OrvanText::option_not_for_command, {"-k", "keygen", "keygen"}},
        {{"keygen", "-l", "1999", "k"}, OrvanText::bad_length, {"1999"}},
        {{"keygen", "-l", "4294967296", "k"}, OrvanText::bad_length, {"4294967296"}},
        {{"keygen", "-l", "2k", "k"}, OrvanText::bad_length, {"2k"}},
        {{"encrypt", "-k", "k", "-j", "0", "a"}, OrvanText::bad_jobs, {"0"}},
        {{"encrypt", "-k", "k", "-j", "-1", "a"}, OrvanText::bad_jobs, {"-1"}},
        {{"encrypt", "a"}, OrvanText::key_missing, {"encrypt", "encrypt"}},
        {{"encrypt", "-k", "k"}, OrvanText::files_missing, {"encrypt", "encrypt"}},
        {{"keygen"}, OrvanText::keygen_one_file, {}},
        {{"keygen", "a", "b"}, OrvanText::keygen_one_file, {}},
        {{"encrypt", "-k", "k", "-o", "x", "a", "b"}, OrvanText::output_single, {}},
        {{"encrypt", "-k", "k", "-o", "x", "-C", "d", "a"}, OrvanText::output_and_folder, {}},
        {{"encrypt", "-k", "k", "-", "-"}, OrvanText::standard_input_twice, {}},
        {{"encrypt", "-k", "-", "-"}, OrvanText::standard_input_twice, {}},
        {{"encrypt", "-k", "k", "--suffix", "", "a"}, OrvanText::bad_suffix, {""}},
        {{"encrypt", "-k", "k", "--suffix", "/x", "a"}, OrvanText::bad_suffix, {"/x"}},
        {{"encrypt", "-k", "k", "--json", "-"}, OrvanText::json_and_standard_output, {}},
        {{"decrypt", "-k", "k", "--json", "-o", "-", "a"}, OrvanText::json_and_standard_output, {}},
    };
    for (const UsageCase& c : cases) {
        const auto result = parsed(c.arguments);
        // Ends the test when the line was accepted, because std::get below would throw; the
        // message shows which arguments were at fault.
        ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << ::testing::PrintToString(c.arguments);
        const UsageError& error = std::get<UsageError>(result);
        EXPECT_EQ(error.text, c.text) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(error.values, c.values) << ::testing::PrintToString(c.arguments);
    }
}

TEST(OrvanOptions, HelpAndVersionNeedNothingElseButRefuseUnknownWords)
{
    EXPECT_TRUE(options_of({"--help"}).help);
    // Neither key nor files are given, yet the command is still recorded next to the help flag.
    EXPECT_EQ(options_of({"encrypt", "--help"}).command, OrvanCommand::encrypt);
    EXPECT_TRUE(options_of({"decrypt", "-h"}).help);
    EXPECT_TRUE(options_of({"--version"}).version);
    // Unknown options and commands are refused before help takes effect, so they fail even though
    // "--help" is present.
    EXPECT_TRUE(std::holds_alternative<UsageError>(parsed({"--help", "--bogus"})));
    EXPECT_TRUE(std::holds_alternative<UsageError>(parsed({"encryptt", "--help"})));
}

TEST(OrvanOptions, NearestWordIsCloseOrTheOnlyOneWithThatBeginning)
{
    const std::vector<std::string_view> words = {"keygen", "encrypt", "decrypt", "verify", "inspect"};
    // Swapping "f" and "i" is a single edit, so this is well within reach.
    EXPECT_EQ(nearest_word("verfiy", words), "verify");
    EXPECT_EQ(nearest_word("keygne", words), "keygen");
    // Three letters are missing, too many for the distance, but only one word begins this way.
    EXPECT_EQ(nearest_word("ver", words), "verify");
    EXPECT_EQ(nearest_word("crypt", words), "");   // as far from encrypt as from decrypt, and no beginning
    // Only "encrypt" begins with "e", but a single letter is too short to count as a beginning.
    EXPECT_EQ(nearest_word("e", words), "");
    EXPECT_EQ(nearest_word("xyzzy", words), "");
}

}  // namespace
