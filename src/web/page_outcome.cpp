#include "web/page_outcome.h"

PageOutcome page_outcome_of(const std::optional<ModeOutcome>& mode)
{
    if (!mode) {
        return PageOutcome::failed;
    }
    switch (mode->outcome) {
    case Outcome::key_file_created:
        return PageOutcome::key_file_made;
    case Outcome::file_encrypted:
        return PageOutcome::encrypted;
    case Outcome::decrypted:
        return PageOutcome::decrypted;
    // Whether or not the file that stood there was kept, the CRC-32 is the
    // verdict the page reports.
    case Outcome::decrypted_crc_wrong:
    case Outcome::decrypted_crc_wrong_kept:
        return PageOutcome::decrypted_crc_wrong;
    case Outcome::wrong_key_or_damaged:
        return PageOutcome::wrong_key_or_damaged;
    case Outcome::key_file_short_encrypt:
    case Outcome::key_file_short_decrypt:
        return PageOutcome::key_file_too_short;
    case Outcome::stored_name_too_long:
        return PageOutcome::name_unusable;
    // The page's outputs are new files of its worker's own, which open: a
    // file that does not open is one the user chose.
    case Outcome::plain_file_not_opened:
    case Outcome::plain_file_not_read:
    case Outcome::crypted_file_not_opened:
    case Outcome::crypted_file_not_read:
    case Outcome::key_file_not_opened:
    case Outcome::key_file_not_read:
    case Outcome::plain_file_changed:
    case Outcome::crypted_file_changed:
    case Outcome::key_file_changed:
        return PageOutcome::file_not_read;
    case Outcome::plain_file_not_written:
    case Outcome::crypted_file_not_written:
    case Outcome::key_file_not_written:
        return PageOutcome::output_not_written;
    case Outcome::authentication_missing:
    case Outcome::same_file:
    case Outcome::plain_file_exists:
    case Outcome::random_numbers_not_drawn:
        break;
    }
    return PageOutcome::failed;
}
