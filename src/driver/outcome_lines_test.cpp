/*
 * Checks the lines that say_outcome prints for failed steps, above all the place and the words of
 * the reason line. Each test fills a ModeOutcome by hand, lets it print to a CapturedConsole and
 * compares the whole captured text, so an extra, missing or misplaced line fails too. No file is
 * touched and no real system error is needed. The causes with words of their own run as a
 * parameterised test in English and German; the tests after it cover an unlisted error number, a
 * missing cause, and a changed plain file.
 */
#include "driver/outcome_lines.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "testing/captured_console.h"

namespace {

// The reason line for each cause users meet, in each edition; any other
// error number is shown as it is.
struct ReasonCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and consist of
    // letters and digits, as GoogleTest demands.
    const char* name;
    int error_number;
    Message reason;
};

// GoogleTest finds this overload through the parameter's namespace and shows the case's name in
// its output instead of the bytes of the struct.
void PrintTo(const ReasonCase& tried, std::ostream* out) { *out << tried.name; }

class ReasonLineTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(ReasonLineTest, ComesRightAfterTheErrorInBothEditions)
{
    const ReasonCase& tried = GetParam();
    // A catalogue is called with a message and returns its text, so the same loop serves both for
    // printing and for the expected lines.
    for (const Catalogue catalogue : {english_text, german_text}) {
        CapturedConsole captured(catalogue);
        ModeOutcome outcome{Outcome::crypted_file_not_written};
        outcome.cause = SystemError{tried.error_number, FileRole::crypted};
        say_outcome(captured.console(), outcome);
        // The first text is made a std::string because two plain character pointers cannot be
        // added. For DiskFull the expected text is the error, a line break, the disk-full reason
        // and a line break, with nothing after it.
        EXPECT_EQ(captured.text(), std::string(catalogue(Message::crypted_file_not_written)) + "\n" +
                                       catalogue(tried.reason) + "\n");
    }
}

// Some causes share a reason on purpose: EACCES and EPERM, ELOOP and EMLINK, EBUSY and ETXTBSY.
// EDQUOT is guarded because not every system defines it; its case then simply drops out.
const std::vector<ReasonCase> REASON_CASES{
    ReasonCase{"NoSuchFile", ENOENT, Message::reason_no_such_file},
    ReasonCase{"IsAFolder", EISDIR, Message::reason_is_a_folder},
    ReasonCase{"NotAFolder", ENOTDIR, Message::reason_not_a_folder},
    ReasonCase{"AccessRefused", EACCES, Message::reason_permission_denied},
    ReasonCase{"NotPermitted", EPERM, Message::reason_permission_denied},
    ReasonCase{"ReadOnly", EROFS, Message::reason_read_only_file_system},
    ReasonCase{"DiskFull", ENOSPC, Message::reason_disk_full},
#ifdef EDQUOT
    ReasonCase{"Quota", EDQUOT, Message::reason_quota_exceeded},
#endif
    ReasonCase{"NameTooLong", ENAMETOOLONG, Message::reason_name_too_long},
    ReasonCase{"LinkLoop", ELOOP, Message::reason_too_many_links},
    ReasonCase{"TooManyLinks", EMLINK, Message::reason_too_many_links},
    ReasonCase{"InputOutput", EIO, Message::reason_input_output_error},
    ReasonCase{"TooLarge", EFBIG, Message::reason_file_too_large},
    ReasonCase{"Busy", EBUSY, Message::reason_busy},
    ReasonCase{"TextBusy", ETXTBSY, Message::reason_busy},
};

// The last argument names each instance after its case, so a failure reads ".../DiskFull" and not
// a bare index.
INSTANTIATE_TEST_SUITE_P(Causes, ReasonLineTest, ::testing::ValuesIn(REASON_CASES),
                         [](const ::testing::TestParamInfo<ReasonCase>& info) { return std::string(info.param.name); });

// EINVAL is not in the table above, so it must appear as a number. The expected number is built
// from the constant, since its value is up to the platform.
TEST(ReasonLine, AnotherErrorShowsItsNumber)
{
    CapturedConsole english(english_text);
    CapturedConsole german(german_text);
    ModeOutcome outcome{Outcome::key_file_not_read};
    outcome.cause = SystemError{EINVAL, FileRole::key};
    say_outcome(english.console(), outcome);
    say_outcome(german.console(), outcome);
    EXPECT_EQ(english.text(), "Error: The key file could not be read!\nReason: System error " +
                                  std::to_string(EINVAL) + "\n");
    EXPECT_EQ(german.text(), std::string(german_text(Message::key_file_not_read)) + "\nGrund: Systemfehler " +
                                 std::to_string(EINVAL) + "\n");
}

// Two halves: without a cause the error stands alone, here also showing that a changed key file
// gets the line for a failed read; with a cause and a stored name the order is error, reason,
// name.
TEST(ReasonLine, NoCauseNoLineAndTheStoredNameAfterTheReason)
{
    CapturedConsole without(english_text);
    say_outcome(without.console(), ModeOutcome{Outcome::key_file_changed});
    EXPECT_EQ(without.text(), "Error: The key file could not be read!\n");

    // A fresh console, so that the text compared below does not begin with the line from the first
    // half.
    CapturedConsole named(english_text);
    ModeOutcome outcome{Outcome::plain_file_not_opened};
    outcome.stored_name = "LETTER.TXT";
    outcome.cause = SystemError{EACCES, FileRole::plain};
    say_outcome(named.console(), outcome);
    EXPECT_EQ(named.text(),
              "Error: The plain file could not be opened!\nReason: Permission denied\nStored name: LETTER.TXT\n");
}

// A changed plain file does not borrow the line for a failed read, as the key file does in the
// test before.
TEST(ReasonLine, AChangedPlainFileHasItsOwnLine)
{
    for (const Catalogue catalogue : {english_text, german_text}) {
        CapturedConsole captured(catalogue);
        say_outcome(captured.console(), ModeOutcome{Outcome::plain_file_changed});
        EXPECT_EQ(captured.text(), std::string(catalogue(Message::plain_file_changed)) + "\n");
    }
}

}  // namespace
