/*
 * Compares the report functions with exact texts: shown_text on its own, json_line and
 * inspect_line on reports filled by hand, and outcome_word over the whole enumeration. The
 * expected strings contain English catalogue texts and the order of the JSON keys, so a change of
 * either has to be made here too.
 */
#include "driver/orvan_report.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(OrvanReport, ShownTextKeepsUtf8AndEscapesControlsAndStrayBytes)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Brief für Anna.txt", "Brief für Anna.txt"},
        {"a\nb\x1b[31m", "a\\x0Ab\\x1B[31m"},
        {"x\x7fy", "x\\x7Fy"},
        {"\xc2\x85", "\\xC2\\x85"},            // C1 control NEL
        {"\xff\xc3", "\\xFF\\xC3"},            // no valid sequence, one cut short
        {"\xe0\x80\xaf", "\\xE0\\x80\\xAF"},   // an overlong form
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},   // a surrogate
        {"\xf0\x9f\x94\x91", "\xf0\x9f\x94\x91"},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(shown_text(text), shown) << text;
    }
}

TEST(OrvanReport, JsonLineEscapesAsJsonAndKeepsStrayBytesAsLoneSurrogates)
{
    FileReport report;
    report.file = "dir/\"q\"\\\x01\xff\xc3\xa4";
    report.command = OrvanCommand::decrypt;
    report.outcome = FileOutcome::crc_wrong;
    report.output = "out";
    report.bytes = 12;
    report.crc_ok = false;
    report.text = OrvanText::crc_wrong_new;
    report.values = {"out"};
    EXPECT_EQ(json_line(report, orvan_english_text),
              "{\"file\":\"dir/\\\"q\\\"\\\\\\u0001\\udcFF\xc3\xa4\",\"command\":\"decrypt\","
              "\"outcome\":\"crc-wrong\",\"output\":\"out\",\"bytes\":12,\"stored_name\":null,\"crc\":\"wrong\","
              "\"message\":\"CRC wrong: out was written, but is not what was encrypted\",\"reason\":null}");
}

TEST(OrvanReport, InspectShowsTheHeaderInJsonAndInItsLine)
{
    FileReport report;
    report.file = "a.crypt";
    report.command = OrvanCommand::inspect;
    // report.bytes stays unset on purpose for the expectations below: JSON writes it as null, the
    // line as "unknown".
    report.stored_name = "a.txt";
    report.header = HeaderFacts{1234, 56, 0xCBF43926, 1432};
    report.text = OrvanText::inspected;
    const std::string json = json_line(report, orvan_english_text);
    EXPECT_NE(json.find("\"bytes\":null,\"stored_name\":\"a.txt\",\"crc\":null,\"mix_offset\":1234,"
                        "\"wheel_offset\":56,\"stored_crc\":\"CBF43926\",\"key_length_needed\":1432"),
              std::string::npos)
        << json;
    EXPECT_EQ(inspect_line(report, orvan_english_text),
              "a.crypt: stored name a.txt, unknown bytes, offsets 1234 and 56, CRC-32 CBF43926, "
              "needs a key file of at least 1432 bytes");
}

TEST(OrvanReport, EveryOutcomeHasItsOwnWord)
{
    std::set<std::string_view> words;
    // The bound is the last enumerator, so a new outcome has to stand before `unsupported` or the
    // loop does not reach it.
    for (int outcome = 0; outcome <= static_cast<int>(FileOutcome::unsupported); ++outcome) {
        const std::string_view word = outcome_word(static_cast<FileOutcome>(outcome));
        EXPECT_FALSE(word.empty());
        EXPECT_EQ(word.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string_view::npos) << word;
        // insert tells false for a word that an earlier outcome has already used.
        EXPECT_TRUE(words.insert(word).second) << word;
    }
}

}  // namespace
