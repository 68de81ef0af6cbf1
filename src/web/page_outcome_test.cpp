#include "web/page_outcome.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

struct OutcomeCase {
    const char* name;
    std::optional<Outcome> mode;  // nothing: no working mode ran
    PageOutcome expected;
};

// The name alone: what is printed also names the case in ctest's listing,
// and the name's address would change at every listing.
void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.name; }

class PageOutcomeTest : public testing::TestWithParam<OutcomeCase> {};

TEST_P(PageOutcomeTest, OffersAFileOnlyForARunThatEndedWell)
{
    const OutcomeCase& c = GetParam();
    const std::optional<ModeOutcome> mode =
        c.mode ? std::optional<ModeOutcome>(ModeOutcome{*c.mode}) : std::nullopt;
    EXPECT_EQ(page_outcome_of(mode), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, PageOutcomeTest,
    testing::Values(OutcomeCase{"KeyFileCreated", Outcome::key_file_created, PageOutcome::key_file_made},
                    OutcomeCase{"FileEncrypted", Outcome::file_encrypted, PageOutcome::encrypted},
                    OutcomeCase{"Decrypted", Outcome::decrypted, PageOutcome::decrypted},
                    OutcomeCase{"DecryptedCrcWrong", Outcome::decrypted_crc_wrong, PageOutcome::decrypted_crc_wrong},
                    OutcomeCase{"DecryptedCrcWrongKept", Outcome::decrypted_crc_wrong_kept, PageOutcome::decrypted_crc_wrong},
                    OutcomeCase{"NoWorkingMode", std::nullopt, PageOutcome::failed},
                    OutcomeCase{"KeyFileNotWritten", Outcome::key_file_not_written, PageOutcome::failed},
                    OutcomeCase{"CryptedFileNotWritten", Outcome::crypted_file_not_written, PageOutcome::failed},
                    OutcomeCase{"PlainFileExists", Outcome::plain_file_exists, PageOutcome::failed},
                    OutcomeCase{"WrongKeyOrDamaged", Outcome::wrong_key_or_damaged, PageOutcome::failed}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

}  // namespace
