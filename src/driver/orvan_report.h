// What the orvan program found for one file, and the two forms it reports
// it in: a message line for people, a JSON object for scripts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/orvan_options.h"
#include "driver/orvan_texts.h"

enum class FileOutcome {
    ok,
    wrong_key,
    crc_wrong,
    exists,
    refused_name,
    output_is_input,
    output_taken,
    repeated,
    cannot_open,
    is_folder,
    read_failed,
    key_cannot_open,
    key_read_failed,
    changed,      // the input changed while it was read
    key_changed,  // the key file did
    key_short,
    cannot_create,
    not_written,
    name_too_long,
    no_random,
    no_authentication,
    authentication_differs,
    authentication_too_long,
    unsupported,
};

// The fixed word of an outcome for scripts: "ok", "wrong-key", "crc-wrong",
// "exists" ...
std::string_view outcome_word(FileOutcome outcome);

// What the header of a crypted file holds, as inspect shows it.
struct HeaderFacts {
    std::uint32_t mix_offset = 0;
    std::uint32_t wheel_offset = 0;
    std::uint32_t stored_crc = 0;
    std::uint32_t key_length_needed = 0;
};

struct FileReport {
    std::string file;  // as given on the command line
    OrvanCommand command = OrvanCommand::none;
    FileOutcome outcome = FileOutcome::ok;
    std::optional<std::string> output;
    std::optional<std::uint64_t> bytes;  // of the plain data (the key file's, for keygen)
    std::optional<std::string> stored_name;
    std::optional<bool> crc_ok;          // nothing: not checked
    std::optional<HeaderFacts> header;   // inspect only
    OrvanText text = OrvanText::encrypted;  // the message, with the values of its placeholders
    std::vector<std::string> values;
    std::optional<int> error_number;        // the system's reason of a failure, when it gave one
};

// `text` in a form no terminal takes for a control sequence: valid UTF-8
// as it is, but every control character (C0, DEL, C1) and every byte that
// is no part of valid UTF-8 as "\xHH".
std::string shown_text(std::string_view text);

// "orvan: FILE: what happened", in the catalogue's language, FILE and the
// names in the message shown (shown_text), and the system's reason after a
// colon when there is one. Without a line end.
std::string message_line(const FileReport& report, OrvanCatalogue catalogue);

// "FILE: what happened", as message_line without the program's name: the
// line inspect shows on standard output, "FILE: stored name ...".
std::string inspect_line(const FileReport& report, OrvanCatalogue catalogue);

// One JSON object on one line, without a line end: file, command, outcome,
// output, bytes, stored_name, crc ("ok", "wrong" or null), message (with the
// reason), reason (the system's, or null), and for
// inspect mix_offset, wheel_offset, stored_crc and key_length_needed. Names
// are kept byte for byte: a byte that is no part of valid UTF-8 becomes
// the lone surrogate U+DC00 plus the byte (as Python's "surrogateescape"
// reads and writes it).
std::string json_line(const FileReport& report, OrvanCatalogue catalogue);

// A catalogue text with its %s placeholders filled in order.
std::string filled(const char* text, const std::vector<std::string>& values);
