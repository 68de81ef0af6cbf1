/*
 * Turns a FileReport into text. The message line, inspect's line and the JSON object share
 * what_happened, which picks the values, fills the catalogue text and adds the system's reason.
 * They differ in where they escape: the lines pass each value through shown_text before filling,
 * while JSON takes raw values and escapes the finished string. Both ways of escaping rest on
 * utf8_sequence to tell valid characters from stray bytes.
 */
#include "driver/orvan_report.h"

#include <array>
#include <cstdio>

#include "messages/reason_cause.h"

namespace {

constexpr char HEX[] = "0123456789ABCDEF";

// The length of the valid UTF-8 sequence at the start of `text` (no
// overlong form, no surrogate, at most U+10FFFF), or 0.
std::size_t utf8_sequence(std::string_view text)
{
    // `text` must not be empty: its first byte is read without a check.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    // The range allowed for the second byte, which the leads E0, ED, F0 and F4 narrow. The
    // overlong E0 80 AF fails because 80 is below A0, the surrogate ED A0 80 because A0 is above
    // 9F.
    unsigned char least = 0x80;
    unsigned char most = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // The leads C0 and C1 are left out, as they could only encode code points below 0x80,
        // which have a one-byte form.
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        least = lead == 0xE0 ? 0xA0 : 0x80;
        most = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        least = lead == 0xF0 ? 0x90 : 0x80;
        most = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is tested first, so the second byte of a sequence cut short, such as a lone C3 at
    // the end, is not read.
    if (text.size() < length || byte(1) < least || byte(1) > most) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

bool is_c1_control(std::string_view sequence)
{
    // U+0080 to U+009F are encoded as C2 80 to C2 9F, so the second byte alone decides; C2 A0 is
    // already outside.
    return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
           static_cast<unsigned char>(sequence[1]) < 0xA0;
}

void append_json_string(std::string& out, std::string_view text)
{
    out += '"';
    while (!text.empty()) {
        const std::size_t length = utf8_sequence(text);
        const auto byte = static_cast<unsigned char>(text[0]);
        if (length == 0) {
            // A byte of no valid sequence: U+DC80 to U+DCFF.
            out += "\\udc";
            out += HEX[byte >> 4];
            out += HEX[byte & 0xF];
            text.remove_prefix(1);
            continue;
        }
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20 || byte == 0x7F) {
            std::array<char, 8> escaped;
            std::snprintf(escaped.data(), escaped.size(), "\\u%04X", byte);
            out += escaped.data();
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    out += '"';
}

void append_key(std::string& out, std::string_view key)
{
    // Before the first key `out` holds just the opening brace, so a size of 1 means that no comma
    // is due. The key is written unescaped and must therefore need no escaping.
    out += out.size() > 1 ? ",\"" : "\"";
    out += key;
    out += "\":";
}

void append_optional_string(std::string& out, std::string_view key, const std::optional<std::string>& value)
{
    append_key(out, key);
    if (value) {
        append_json_string(out, *value);
    } else {
        out += "null";
    }
}

void append_number(std::string& out, std::string_view key, std::uint64_t value)
{
    append_key(out, key);
    out += std::to_string(value);
}

std::string crc_text(std::uint32_t crc)
{
    // Eight digits and the terminating zero. The value 0x1F becomes 0000001F, so the text has the
    // same width for every CRC.
    std::array<char, 9> text;
    std::snprintf(text.data(), text.size(), "%08lX", static_cast<unsigned long>(crc));
    return text.data();
}

}  // namespace

// Without a default case a compiler can warn when an outcome has no word; the empty text is left
// for a value outside the enumeration.
std::string_view outcome_word(FileOutcome outcome)
{
    switch (outcome) {
    case FileOutcome::ok:
        return "ok";
    case FileOutcome::wrong_key:
        return "wrong-key";
    case FileOutcome::crc_wrong:
        return "crc-wrong";
    case FileOutcome::exists:
        return "exists";
    case FileOutcome::refused_name:
        return "refused-name";
    case FileOutcome::output_is_input:
        return "output-is-input";
    case FileOutcome::output_taken:
        return "output-taken";
    case FileOutcome::repeated:
        return "repeated";
    case FileOutcome::cannot_open:
        return "cannot-open";
    case FileOutcome::is_folder:
        return "is-folder";
    case FileOutcome::read_failed:
        return "read-failed";
    case FileOutcome::key_cannot_open:
        return "key-cannot-open";
    case FileOutcome::key_read_failed:
        return "key-read-failed";
    case FileOutcome::changed:
        return "changed";
    case FileOutcome::key_changed:
        return "key-changed";
    case FileOutcome::key_short:
        return "key-short";
    case FileOutcome::cannot_create:
        return "cannot-create";
    case FileOutcome::not_written:
        return "not-written";
    case FileOutcome::name_too_long:
        return "name-too-long";
    case FileOutcome::no_random:
        return "no-random";
    case FileOutcome::no_authentication:
        return "no-authentication";
    case FileOutcome::authentication_differs:
        return "authentication-differs";
    case FileOutcome::authentication_too_long:
        return "authentication-too-long";
    case FileOutcome::unsupported:
        return "unsupported";
    }
    return "";
}

std::string shown_text(std::string_view text)
{
    std::string shown;
    while (!text.empty()) {
        const std::size_t length = utf8_sequence(text);
        const auto byte = static_cast<unsigned char>(text[0]);
        // A stray byte has length 0, so the steps below use at least 1; otherwise the loop would
        // not move on. is_c1_control is asked last, when the length is known not to be 0.
        if (length == 0 || byte < 0x20 || byte == 0x7F || is_c1_control(text.substr(0, length))) {
            // A C1 control is shown by its two bytes.
            for (std::size_t i = 0; i < std::max<std::size_t>(length, 1); ++i) {
                const auto part = static_cast<unsigned char>(text[i]);
                shown += {'\\', 'x', HEX[part >> 4], HEX[part & 0xF]};
            }
            text.remove_prefix(std::max<std::size_t>(length, 1));
            continue;
        }
        shown.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return shown;
}

std::string filled(const char* text, const std::vector<std::string>& values)
{
    std::string out;
    std::size_t next = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        // c[1] is read only after a '%', so at worst it is the terminating zero. Just `text` is
        // scanned, not the values put in: a file name with "%s" in it stays as it is, which
        // what_happened needs when it fills a finished message into with_reason. A placeholder
        // without a value becomes empty, and surplus values are dropped.
        if (c[0] == '%' && c[1] == 's') {
            out += next < values.size() ? values[next] : std::string();
            ++next;
            ++c;
        } else {
            out += *c;
        }
    }
    return out;
}

namespace {

// The values of the report's text: for inspect's line, the header's facts.
std::vector<std::string> values_of(const FileReport& report, OrvanCatalogue catalogue)
{
    if (report.text != OrvanText::inspected) {
        return report.values;
    }
    const HeaderFacts facts = report.header.value_or(HeaderFacts{});
    // Inspect's text takes its values from the report's fields, not from report.values. Their
    // order must match the order of the placeholders in the catalogue text.
    return {report.stored_name.value_or(""),
            report.bytes ? std::to_string(*report.bytes) : catalogue(OrvanText::unknown_length),
            std::to_string(facts.mix_offset), std::to_string(facts.wheel_offset), crc_text(facts.stored_crc),
            std::to_string(facts.key_length_needed)};
}

OrvanText reason_text(ReasonCause cause)
{
    switch (cause) {
    case ReasonCause::no_such_file:
        return OrvanText::reason_no_such_file;
    case ReasonCause::is_a_folder:
        return OrvanText::reason_is_a_folder;
    case ReasonCause::not_a_folder:
        return OrvanText::reason_not_a_folder;
    case ReasonCause::permission_denied:
        return OrvanText::reason_permission_denied;
    case ReasonCause::read_only_file_system:
        return OrvanText::reason_read_only_file_system;
    case ReasonCause::disk_full:
        return OrvanText::reason_disk_full;
    case ReasonCause::quota_exceeded:
        return OrvanText::reason_quota_exceeded;
    case ReasonCause::name_too_long:
        return OrvanText::reason_name_too_long;
    case ReasonCause::too_many_links:
        return OrvanText::reason_too_many_links;
    case ReasonCause::input_output_error:
        return OrvanText::reason_input_output_error;
    case ReasonCause::file_too_large:
        return OrvanText::reason_file_too_large;
    case ReasonCause::busy:
        return OrvanText::reason_busy;
    case ReasonCause::other:
        break;
    }
    return OrvanText::reason_other;
}

// The system's reason in the catalogue's language; the C library's own text
// would follow the C locale, not the language of the line.
std::optional<std::string> reason_of(const FileReport& report, OrvanCatalogue catalogue)
{
    if (!report.error_number) {
        return std::nullopt;
    }
    // The number is offered to every reason text; one without a placeholder leaves it out.
    return filled(catalogue(reason_text(reason_cause(*report.error_number))), {std::to_string(*report.error_number)});
}

// The text of the report's message, its values as `shown`, with the reason.
std::string what_happened(const FileReport& report, OrvanCatalogue catalogue, bool shown)
{
    std::vector<std::string> values = values_of(report, catalogue);
    if (shown) {
        // The values are escaped one by one before they are filled in, so the catalogue's own text
        // stays untouched.
        for (std::string& value : values) {
            value = shown_text(value);
        }
    }
    const std::string text = filled(catalogue(report.text), values);
    const auto reason = reason_of(report, catalogue);
    return reason ? filled(catalogue(OrvanText::with_reason), {text, *reason}) : text;
}

}  // namespace

std::string message_line(const FileReport& report, OrvanCatalogue catalogue)
{
    return "orvan: " + inspect_line(report, catalogue);
}

std::string inspect_line(const FileReport& report, OrvanCatalogue catalogue)
{
    return shown_text(report.file) + ": " + what_happened(report, catalogue, true);
}

std::string json_line(const FileReport& report, OrvanCatalogue catalogue)
{
    std::string out = "{";
    append_optional_string(out, "file", report.file);
    append_optional_string(out, "command", std::string(command_name(report.command)));
    append_optional_string(out, "outcome", std::string(outcome_word(report.outcome)));
    append_optional_string(out, "output", report.output);
    append_key(out, "bytes");
    out += report.bytes ? std::to_string(*report.bytes) : "null";
    append_optional_string(out, "stored_name", report.stored_name);
    append_key(out, "crc");
    // Three states: null when no CRC was checked, otherwise the word for the value inside the
    // optional.
    out += !report.crc_ok ? "null" : *report.crc_ok ? "\"ok\"" : "\"wrong\"";
    // An object without a header lacks these four keys altogether instead of holding them as null,
    // so a script has to test for their presence.
    if (report.header) {
        append_number(out, "mix_offset", report.header->mix_offset);
        append_number(out, "wheel_offset", report.header->wheel_offset);
        append_optional_string(out, "stored_crc", crc_text(report.header->stored_crc));
        append_number(out, "key_length_needed", report.header->key_length_needed);
    }
    // The values go in raw because append_json_string escapes the whole message. With shown_text
    // before it, the byte FF would become \xFF and its backslash would then be doubled, losing the
    // form that keeps the byte.
    append_optional_string(out, "message", what_happened(report, catalogue, false));
    append_optional_string(out, "reason", reason_of(report, catalogue));
    out += '}';
    return out;
}
