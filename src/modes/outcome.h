// What one run of a working mode (-e, -d, -m) came to. The modes return it
// and print nothing; a front-end puts it into words: the editions through
// say_outcome (driver/outcome_lines.h), the page through page_outcome_of.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "system/result.h"

// One case for each way a run ends. The cases that are no success are
// named for the edition's message that reports them.
enum class Outcome : std::uint8_t {
    // Successes.
    key_file_created,          // -m
    file_encrypted,            // -e
    decrypted,                 // -d, and the CRC-32 matches
    decrypted_crc_wrong,       // -d: a new plain file, or one written in place, is left as written
    decrypted_crc_wrong_kept,  // -d: the file that stood at the plain path is kept as it was

    // Refusals, before anything is written.
    authentication_missing,    // -m without an authentication
    same_file,                 // an output path names an input or the parameter file
    stored_name_too_long,      // -e: the plain path's last part has over 255 characters
    key_file_short_encrypt,    // -e: a key file under 1376 bytes
    key_file_short_decrypt,    // -d: a key file under key_length_needed bytes
    wrong_key_or_damaged,      // -d: the header decrypts to noise
    plain_file_exists,         // -d: the stored name is taken (stored_name tells it)
    random_numbers_not_drawn,  // -e: the random source failed

    // Failures of the files; `cause` tells the system's error when known.
    plain_file_not_opened,
    plain_file_not_read,
    plain_file_not_written,
    crypted_file_not_opened,
    crypted_file_not_read,
    crypted_file_not_written,
    key_file_not_opened,  // -m: the key file cannot be made
    key_file_not_read,
    key_file_not_written,

    // An input that changed while the run read it: what was read is of no
    // one version of the file, and nothing is made from it.
    plain_file_changed,    // -e: its size, change time or the bytes of a pass differ
    crypted_file_changed,  // -d: likewise, for a regular crypted file
    key_file_changed,      // -e, -d: the key file ends before its length, or changed
};

struct ModeOutcome {
    // The case alone, with no details yet; so `return {Outcome::...};`.
    ModeOutcome(Outcome what) : outcome(what) {}

    Outcome outcome;
    // -d, when the plain file takes its name from the crypted file (no -f):
    // the whole name stored there, as it is stored. The plain file's name is
    // its last part (base_name).
    std::optional<std::string> stored_name;
    // -d, once the header decrypted, whatever names the plain file: the name
    // stored there, as it is stored (a front-end that names the output
    // itself may suggest it).
    std::optional<std::string> header_stored_name;
    // key_file_short_decrypt: the length the key file needs, in bytes.
    std::uint32_t key_length_needed = 0;
    // A file that could not be opened, read or written: the system's error
    // number and which file it was, when the system gave a number.
    std::optional<SystemError> cause;
};
