// Every text the program prints, by identifier, and the one way to print it.
// The texts live in a catalogue per edition (catalogue_en.cpp, catalogue_de.cpp);
// the code names only the identifiers, so both editions behave alike.
#pragma once

#include <cstdio>
#include <type_traits>

enum class Message {
    // Usage screen, printed in this order.
    usage_title,
    usage_credit,
    usage_start,
    usage_files,
    usage_length,
    usage_encrypt,
    usage_decrypt,
    usage_make,
    usage_note_missing,
    usage_note_overrule,
    usage_note_case,
    usage_note_order,
    version_line,  // %s the version

    // Driver.
    mode_missing,
    parameter_file_not_opened,
    value_too_long,  // %s the switch, %d its limit in characters
    echo_crypted_file_encrypt,
    echo_crypted_file_decrypt,
    echo_plain_file,
    echo_key_file,
    echo_parameter_file,
    echo_authentication,
    echo_mode,
    echo_key_file_make,
    echo_length,

    // File CRC-32.
    crc_file_not_opened,

    // Encryption and decryption.
    plain_file_not_opened,
    crypted_file_not_opened,
    key_file_not_opened,
    key_file_short_encrypt,
    please_wait,
    file_encrypted,
    key_file_short_decrypt,  // %lu the required length
    file_decrypted,
    crc_ok,
    crc_wrong,
    plain_file_not_read,
    plain_file_not_written,
    crypted_file_not_read,
    crypted_file_not_written,
    key_file_not_read,
    same_file,
    stored_name_too_long,
    plain_file_kept,
    wrong_key_or_damaged,
    plain_file_exists,   // %s the name taken from the crypted file, as shown_name gives it
    stored_name_shown,   // %s the name stored in the crypted file, as shown_name gives it
    random_numbers_not_drawn,
    plain_file_changed,

    // Why a file step failed: the line after its error (reason_line.h).
    reason_no_such_file,
    reason_is_a_folder,
    reason_not_a_folder,
    reason_permission_denied,
    reason_read_only_file_system,
    reason_disk_full,
    reason_quota_exceeded,
    reason_name_too_long,
    reason_too_many_links,
    reason_input_output_error,
    reason_file_too_large,
    reason_busy,
    reason_other,  // %d the system's error number

    // Key-file generation.
    authentication_missing,
    authentication_differs,
    length_warning_1,
    length_warning_2,
    length_warning_3,
    key_file_created,
    key_file_not_written,

    // Texts for the terminal, not the console: no line feed follows.
    prompt_authentication,
    prompt_authentication_again,
    prompt_replace_key_file,  // %s the key file's path as given
    answer_yes,               // the first letter of the answer that says yes, in lower case
    progress_known_length,    // %s the share in percent, the bytes done, in all, per second, the time left
    progress_unknown_length,  // %s the bytes done, per second
    progress_decimal_point,
};

// A catalogue maps every identifier to its printf-style text, without the
// final line feed. It never returns a null pointer.
using Catalogue = const char* (*)(Message);

const char* english_text(Message id);
const char* german_text(Message id);

// Where a run's messages go: the stream (standard output in the programs)
// and the texts of the built edition.
struct Console {
    std::FILE* out;
    Catalogue catalogue;
    // Where a long run shows its progress line: standard error when that is
    // a terminal, else nothing.
    std::FILE* progress = nullptr;
};

// Formats the text of `id` with the given values and writes it as one line
// to the console, flushed at once (write_console_line). The values must match the
// text's placeholders: %s a C string, %d an int, %lu an unsigned long.
void say_formatted(const Console& console, Message id, ...);

template <class... Args>
void say(const Console& console, Message id, Args... args)
{
    static_assert(((std::is_same_v<Args, const char*> || std::is_same_v<Args, char*> ||
                    std::is_same_v<Args, int> || std::is_same_v<Args, unsigned long>)&&...),
                  "a message takes C strings, int and unsigned long only");
    say_formatted(console, id, args...);
}
