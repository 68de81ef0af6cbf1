#include "web/page_outcome.h"

#include <gtest/gtest.h>

namespace {

struct OutcomeCase {
    std::optional<Outcome> mode;  // nothing: no working mode ran
    PageOutcome expected;
};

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
    testing::Values(OutcomeCase{Outcome::key_file_created, PageOutcome::key_file_made},
                    OutcomeCase{Outcome::file_encrypted, PageOutcome::encrypted},
                    OutcomeCase{Outcome::decrypted, PageOutcome::decrypted},
                    OutcomeCase{Outcome::decrypted_crc_wrong, PageOutcome::decrypted_crc_wrong},
                    OutcomeCase{Outcome::decrypted_crc_wrong_kept, PageOutcome::decrypted_crc_wrong},
                    OutcomeCase{std::nullopt, PageOutcome::failed},
                    OutcomeCase{Outcome::key_file_not_written, PageOutcome::failed},
                    OutcomeCase{Outcome::crypted_file_not_written, PageOutcome::failed},
                    OutcomeCase{Outcome::plain_file_exists, PageOutcome::failed},
                    OutcomeCase{Outcome::wrong_key_or_damaged, PageOutcome::failed}));

}  // namespace
