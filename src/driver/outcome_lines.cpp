/*
 * Turns what a working mode reports into lines on the console. A finished mode's outcome goes
 * through say_outcome, which prints the lines that belong to it and then the system's reason, if
 * there is one. One outcome needs its reason between two lines, so the inner function prints it
 * there and say_outcome leaves it out. Notices that arrive while a mode still works are printed by
 * ConsoleEvents, independently of the outcome.
 */
#include "driver/outcome_lines.h"

#include "format/base_name.h"
#include "messages/reason_line.h"

namespace {

// The reason line, when the system told the cause.
void say_cause(const Console& console, const ModeOutcome& outcome)
{
    // The cause is optional: an outcome that no system call brought about has none, and then
    // nothing is printed, not even an empty line.
    if (outcome.cause) {
        say_reason(console, outcome.cause->number);
    }
}

// The lines of the outcome; the reason line comes second, right after the
// error it explains.
void say_outcome_lines(const Console& console, const ModeOutcome& outcome)
{
    // Every case returns and there is no default, so a compiler can warn about an outcome without
    // lines. A new outcome that also needs its reason before its last line must be handled here
    // and excluded in say_outcome.
    switch (outcome.outcome) {
    case Outcome::decrypted:
        say(console, Message::file_decrypted);
        say(console, Message::crc_ok);
        return;
    case Outcome::decrypted_crc_wrong:
        say(console, Message::file_decrypted);
        say(console, Message::crc_wrong);
        return;
    // Three lines in a fixed order: the decryption ran through, its check failed, and therefore
    // the existing plain file stayed.
    case Outcome::decrypted_crc_wrong_kept:
        say(console, Message::file_decrypted);
        say(console, Message::crc_wrong);
        say(console, Message::plain_file_kept);
        return;
    case Outcome::key_file_short_decrypt:
        // The cast fixes the type of the argument, whatever the type of the field, so that it
        // keeps fitting the message's placeholder.
        say(console, Message::key_file_short_decrypt, static_cast<unsigned long>(outcome.key_length_needed));
        return;
    case Outcome::plain_file_exists:
        // Only the last part of the stored name is shown. A missing name becomes an empty one
        // instead of an access to an empty optional. The temporary strings live until the end of
        // the whole statement, so the pointer from c_str() is valid during the call.
        say(console, Message::plain_file_exists, shown_name(base_name(outcome.stored_name.value_or(""))).c_str());
        return;
    case Outcome::plain_file_not_opened:
        say(console, Message::plain_file_not_opened);
        // Printed here and not by say_outcome, because the stored name follows and would otherwise
        // separate the error from its reason.
        say_cause(console, outcome);
        // The echo showed no plain file: the stored name lets the user give
        // one with -f.
        if (outcome.stored_name) {
            // The full stored name this time, not just its last part as for an existing plain
            // file.
            say(console, Message::stored_name_shown, shown_name(*outcome.stored_name).c_str());
        }
        return;
    case Outcome::key_file_created:
        say(console, Message::key_file_created);
        return;
    case Outcome::file_encrypted:
        say(console, Message::file_encrypted);
        return;
    case Outcome::authentication_missing:
        say(console, Message::authentication_missing);
        return;
    case Outcome::same_file:
        say(console, Message::same_file);
        return;
    case Outcome::stored_name_too_long:
        say(console, Message::stored_name_too_long);
        return;
    case Outcome::key_file_short_encrypt:
        say(console, Message::key_file_short_encrypt);
        return;
    case Outcome::wrong_key_or_damaged:
        say(console, Message::wrong_key_or_damaged);
        return;
    case Outcome::random_numbers_not_drawn:
        say(console, Message::random_numbers_not_drawn);
        return;
    case Outcome::plain_file_not_read:
        say(console, Message::plain_file_not_read);
        return;
    case Outcome::plain_file_not_written:
        say(console, Message::plain_file_not_written);
        return;
    case Outcome::crypted_file_not_opened:
        say(console, Message::crypted_file_not_opened);
        return;
    case Outcome::crypted_file_not_read:
        say(console, Message::crypted_file_not_read);
        return;
    case Outcome::crypted_file_not_written:
        say(console, Message::crypted_file_not_written);
        return;
    case Outcome::key_file_not_opened:
        say(console, Message::key_file_not_opened);
        return;
    case Outcome::key_file_not_read:
        say(console, Message::key_file_not_read);
        return;
    case Outcome::key_file_not_written:
        say(console, Message::key_file_not_written);
        return;
    case Outcome::plain_file_changed:
        say(console, Message::plain_file_changed);
        return;
    // A changed crypted file, like a changed key file below, is reported with the line for a
    // failed read; only a changed plain file has words of its own.
    case Outcome::crypted_file_changed:
        say(console, Message::crypted_file_not_read);
        return;
    case Outcome::key_file_changed:
        say(console, Message::key_file_not_read);
        return;
    }
}

}  // namespace

void say_outcome(const Console& console, const ModeOutcome& outcome)
{
    say_outcome_lines(console, outcome);
    // The one outcome whose reason is already printed; without this condition it would appear
    // twice, the second time after the stored name.
    if (outcome.outcome != Outcome::plain_file_not_opened) {
        say_cause(console, outcome);
    }
}

void ConsoleEvents::notice(Notice notice)
{
    switch (notice) {
    // One warning spread over three messages, which make sense only together and in this order.
    case Notice::length_raised:
        say(console_, Message::length_warning_1);
        say(console_, Message::length_warning_2);
        say(console_, Message::length_warning_3);
        return;
    case Notice::working:
        say(console_, Message::please_wait);
        return;
    case Notice::crc_file_not_opened:
        say(console_, Message::crc_file_not_opened);
        return;
    }
}
