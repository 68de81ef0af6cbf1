/*
 * Checks page_outcome_of against a table: each row gives the outcome of a working mode, or none,
 * and the PageOutcome it must become. The one test body runs once per row, and an outcome is
 * checked only through a row of its own.
 */
#include "web/page_outcome.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

struct OutcomeCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    std::optional<Outcome> mode;  // nothing: no working mode ran
    PageOutcome expected;
};

// The name alone: what is printed also names the case in ctest's listing,
// and the name's address would change at every listing.
void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.name; }

class PageOutcomeTest : public testing::TestWithParam<OutcomeCase> {};

TEST_P(PageOutcomeTest, OffersAFileOnlyForARunThatEndedWellAndWordsTheRest)
{
    const OutcomeCase& c = GetParam();
    // Only the outcome is given; the other members of ModeOutcome keep their defaults, which is
    // enough because page_outcome_of reads nothing else. The type is spelled out because a bare
    // ModeOutcome and std::nullopt have no common type for the conditional.
    const std::optional<ModeOutcome> mode =
        c.mode ? std::optional<ModeOutcome>(ModeOutcome{*c.mode}) : std::nullopt;
    EXPECT_EQ(page_outcome_of(mode), c.expected);
}

// Rows may share an expected value yet take different ways to it: NoWorkingMode returns failed
// before the switch, while SameFile breaks out of the switch to the final return. The lambda turns
// the row's name into the suffix, as in
// Outcomes/PageOutcomeTest.OffersAFileOnlyForARunThatEndedWellAndWordsTheRest/SameFile.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, PageOutcomeTest,
    testing::Values(OutcomeCase{"KeyFileCreated", Outcome::key_file_created, PageOutcome::key_file_made},
                    OutcomeCase{"FileEncrypted", Outcome::file_encrypted, PageOutcome::encrypted},
                    OutcomeCase{"Decrypted", Outcome::decrypted, PageOutcome::decrypted},
                    OutcomeCase{"DecryptedCrcWrong", Outcome::decrypted_crc_wrong, PageOutcome::decrypted_crc_wrong},
                    OutcomeCase{"DecryptedCrcWrongKept", Outcome::decrypted_crc_wrong_kept, PageOutcome::decrypted_crc_wrong},
                    OutcomeCase{"NoWorkingMode", std::nullopt, PageOutcome::failed},
                    OutcomeCase{"WrongKeyOrDamaged", Outcome::wrong_key_or_damaged, PageOutcome::wrong_key_or_damaged},
                    OutcomeCase{"KeyFileShortEncrypt", Outcome::key_file_short_encrypt, PageOutcome::key_file_too_short},
                    OutcomeCase{"KeyFileShortDecrypt", Outcome::key_file_short_decrypt, PageOutcome::key_file_too_short},
                    OutcomeCase{"StoredNameTooLong", Outcome::stored_name_too_long, PageOutcome::name_unusable},
                    OutcomeCase{"PlainFileNotRead", Outcome::plain_file_not_read, PageOutcome::file_not_read},
                    OutcomeCase{"CryptedFileNotOpened", Outcome::crypted_file_not_opened, PageOutcome::file_not_read},
                    OutcomeCase{"KeyFileNotOpened", Outcome::key_file_not_opened, PageOutcome::file_not_read},
                    OutcomeCase{"KeyFileNotWritten", Outcome::key_file_not_written, PageOutcome::output_not_written},
                    OutcomeCase{"CryptedFileNotWritten", Outcome::crypted_file_not_written, PageOutcome::output_not_written},
                    OutcomeCase{"PlainFileNotWritten", Outcome::plain_file_not_written, PageOutcome::output_not_written},
                    OutcomeCase{"PlainFileExists", Outcome::plain_file_exists, PageOutcome::failed},
                    OutcomeCase{"SameFile", Outcome::same_file, PageOutcome::failed}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

}  // namespace
