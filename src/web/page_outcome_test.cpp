/*
 * Feeds literal program output to outcome_of, one parameterised case per text, and compares the
 * outcome. The texts are spelled out instead of being taken from the catalogue, so rewording a
 * message that a successful case relies on makes that case fail.
 */
#include "web/page_outcome.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct OutcomeCase {
    const char* printed;
    Catalogue catalogue;
    PageOutcome expected;
};

class PageOutcomeTest : public testing::TestWithParam<OutcomeCase> {};

TEST_P(PageOutcomeTest, TellsTheRunsEndingFromItsLines)
{
    // The C string becomes a string_view that ends before its terminating null; "" gives an empty
    // view, which skips the loop and yields failed.
    EXPECT_EQ(outcome_of(GetParam().printed, GetParam().catalogue), GetParam().expected);
}

// In the last case the first line feed is at index 15, so 16 characters are removed; the remaining
// "CRC ok!" has none and is compared whole.
INSTANTIATE_TEST_SUITE_P(
    Lines, PageOutcomeTest,
    testing::Values(
        OutcomeCase{"Mode: make\nThe key file was created!\n", english_text, PageOutcome::key_file_made},
        OutcomeCase{"Please wait . . .\nFile encrypted!\n", english_text, PageOutcome::encrypted},
        OutcomeCase{"File decrypted!\nCRC ok!\n", english_text, PageOutcome::decrypted},
        OutcomeCase{"File decrypted!\nCRC wrong!\n", english_text, PageOutcome::decrypted_crc_wrong},
        OutcomeCase{"Datei entschluesselt!\nCRC falsch!\n", german_text,
                    PageOutcome::decrypted_crc_wrong},
        OutcomeCase{"Die Datei wurde verschluesselt!\n", german_text, PageOutcome::encrypted},
        // The other edition's text, a part of a line, or a line with more
        // after the text tell nothing.
        OutcomeCase{"File encrypted!\n", german_text, PageOutcome::failed},
        OutcomeCase{"Error: File encrypted!\n", english_text, PageOutcome::failed},
        OutcomeCase{"CRC ok!!\n", english_text, PageOutcome::failed},
        OutcomeCase{"Error: The key file could not be opened!\n", english_text, PageOutcome::failed},
        OutcomeCase{"", english_text, PageOutcome::failed},
        // The last line without its line feed still counts.
        OutcomeCase{"File decrypted!\nCRC ok!", english_text, PageOutcome::decrypted}));

}  // namespace
