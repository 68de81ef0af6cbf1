// The texts of the orvan program, by identifier, in English and German
// (orvan_texts_en.cpp, orvan_texts_de.cpp); a run picks one by its locale
// (orvan_language.h). Texts are UTF-8 and printf-style (%s only); a message
// line is "orvan: " and the text, or "orvan: FILE: " and the text.
#pragma once

enum class OrvanText {
    // Usage errors (status 2).
    unknown_option,          // %s the option
    unknown_option_nearest,  // %s the option, %s the nearest one
    unknown_command,         // %s the word
    unknown_command_nearest, // %s the word, %s the nearest command
    no_command,
    option_needs_value,      // %s the option
    option_not_for_command,  // %s the option, %s the command
    option_takes_no_value,   // %s the option
    bad_number,              // %s the value, %s the option
    bad_length,              // %s the value
    bad_jobs,                // %s the value
    key_missing,             // %s the command, twice
    files_missing,           // %s the command
    keygen_one_file,
    output_single,
    output_and_folder,
    standard_input_twice,
    bad_suffix,
    json_and_standard_output,
    no_standard_streams,

    // One file's outcome; the line names the file first.
    encrypted,           // %s the output
    decrypted,           // %s the output
    verified,
    key_made,            // %s the length in bytes
    inspected,           // %s stored name, body bytes, mix offset, wheel offset, CRC-32, key length needed
    unknown_length,      // in place of the body's bytes when the crypted file is a pipe

    input_not_opened,
    input_is_folder,
    input_not_read,
    input_changed,       // the input changed while it was read
    input_read_once,     // %s the output
    input_repeated,      // %s the argument that named the same file before
    key_not_opened,      // %s the key file
    key_not_read,        // %s the key file
    key_changed,         // %s the key file
    key_short_encrypt,   // %s the key file
    key_short_decrypt,   // %s the key file, %s the length needed
    wrong_key,
    crc_wrong_new,       // %s the output
    crc_wrong_kept,      // %s the output
    crc_wrong,
    output_exists,       // %s the output
    stored_name_refused, // %s the stored name
    output_is_input,     // %s the output
    output_taken,        // %s the output
    output_not_opened,   // %s the output
    output_not_written,  // %s the output
    name_too_long,
    no_random_numbers,
    authentication_missing,
    authentication_differs,
    authentication_too_long,
    authentication_file_not_opened,  // %s the file
    with_reason,         // %s what happened, %s the system's reason

    // The system's reason, by its cause (reason_cause.h).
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
    reason_other,        // %s the system's error number

    // The progress line, without a line end: files done, in all, and the
    // bytes' progress text (progress_text).
    progress,

    // Help screens, several lines each, without the final line end.
    help_program,
    help_keygen,
    help_encrypt,
    help_decrypt,
    help_verify,
    help_inspect,
    version,             // %s the version
};

// A catalogue maps every identifier to its text; never a null pointer.
using OrvanCatalogue = const char* (*)(OrvanText);

const char* orvan_english_text(OrvanText id);
const char* orvan_german_text(OrvanText id);
