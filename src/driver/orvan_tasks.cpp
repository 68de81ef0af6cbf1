#include "driver/orvan_tasks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <utility>
#include <variant>

#include "driver/ask_authentication.h"
#include "driver/orvan_core_calls.h"
#include "format/base_name.h"
#include "modes/crypted_header_reading.h"
#include "system/secret_memory.h"
#include "system/standard_streams.h"

namespace {

namespace fs = std::filesystem;

bool is_standard_stream(const std::string& path) { return path == "-"; }

// The path the file layer opens for `path`: "-" is standard input or
// output; nullptr where the system has no path for them.
const char* input_path(const std::string& path)
{
    return is_standard_stream(path) ? standard_input_path() : path.c_str();
}

const char* output_path(const std::string& path)
{
    return is_standard_stream(path) ? standard_output_path() : path.c_str();
}

// The folder part of `path` that base_name leaves out, separator included.
std::string folder_part(const std::string& path)
{
    return path.substr(0, path.size() - base_name(path).size());
}

std::string joined(const std::string& folder, std::string_view name)
{
    if (folder.empty()) {
        return std::string(name);
    }
    const char last = folder.back();
    return folder + (last == '/' || last == '\\' ? "" : "/") + std::string(name);
}

// Whether something that an output would replace has the name `path`: a
// file, a folder or a link. A device, a FIFO or a socket is written in
// place and replaces nothing.
bool output_would_replace(const std::string& path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::exists(status)) {
        return false;
    }
    return fs::is_regular_file(status) || fs::is_directory(status) || fs::is_symlink(status);
}

// Whether an output at `path` is written in place: standard output, a
// device, a FIFO or a socket.
bool written_in_place(const std::string& path)
{
    std::error_code error;
    return is_standard_stream(path) || (fs::exists(fs::status(path, error)) && !output_would_replace(path));
}

bool is_folder(const std::string& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

std::optional<std::uint64_t> regular_size(const std::string& path)
{
    std::error_code error;
    if (is_standard_stream(path) || !fs::is_regular_file(path, error)) {
        return std::nullopt;
    }
    const std::uintmax_t size = fs::file_size(path, error);
    return error ? std::nullopt : std::optional<std::uint64_t>(size);
}

// The key under which an output is claimed: two spellings of one path
// ("a", "./a") claim the same.
std::string claim_key(const std::string& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return (error ? fs::path(path) : absolute).lexically_normal().string();
}

FileReport failed(FileReport report, FileOutcome outcome, OrvanText text, std::vector<std::string> values = {})
{
    report.outcome = outcome;
    report.text = text;
    report.values = std::move(values);
    return report;
}

// A core outcome reported by one of its messages.
struct Mapping {
    Message message;
    FileOutcome outcome;
    OrvanText text;
};

// The first of `mappings` whose message the mode reported, with its values.
std::optional<Mapping> first_reported(const std::vector<Message>& messages, std::initializer_list<Mapping> mappings)
{
    for (const Mapping& mapping : mappings) {
        if (reported(messages, mapping.message)) {
            return mapping;
        }
    }
    return std::nullopt;
}

// The failures a header reading tells, as a report.
std::optional<FileReport> header_failure(const FileReport& base, const HeaderReading& reading, const std::string& key)
{
    switch (reading.outcome) {
    case HeaderReadOutcome::read:
        return std::nullopt;
    case HeaderReadOutcome::crypted_not_opened:
        return failed(base, FileOutcome::cannot_open, OrvanText::input_not_opened);
    case HeaderReadOutcome::crypted_not_read:
        return failed(base, FileOutcome::read_failed, OrvanText::input_not_read);
    case HeaderReadOutcome::key_not_opened:
        return failed(base, FileOutcome::key_cannot_open, OrvanText::key_not_opened, {key});
    case HeaderReadOutcome::key_not_read:
        return failed(base, FileOutcome::key_read_failed, OrvanText::key_not_read, {key});
    case HeaderReadOutcome::wrong_key_or_damaged:
        return failed(base, FileOutcome::wrong_key, OrvanText::wrong_key);
    }
    return std::nullopt;
}

// The failures a decryption reports, common to decrypt and verify.
std::optional<FileReport> decryption_failure(const FileReport& base, const std::vector<Message>& messages,
                                             const std::string& key, const std::string& output,
                                             const std::string& needed)
{
    const auto found = first_reported(
        messages, {
                      {Message::crypted_file_not_opened, FileOutcome::cannot_open, OrvanText::input_not_opened},
                      {Message::key_file_not_opened, FileOutcome::key_cannot_open, OrvanText::key_not_opened},
                      {Message::key_file_not_read, FileOutcome::key_read_failed, OrvanText::key_not_read},
                      {Message::wrong_key_or_damaged, FileOutcome::wrong_key, OrvanText::wrong_key},
                      {Message::key_file_short_decrypt, FileOutcome::key_short, OrvanText::key_short_decrypt},
                      {Message::same_file, FileOutcome::output_is_input, OrvanText::output_is_input},
                      {Message::plain_file_exists, FileOutcome::exists, OrvanText::output_exists},
                      {Message::stored_name_shown, FileOutcome::refused_name, OrvanText::stored_name_refused},
                      {Message::plain_file_not_opened, FileOutcome::cannot_create, OrvanText::output_not_opened},
                      {Message::crypted_file_not_read, FileOutcome::read_failed, OrvanText::input_not_read},
                      {Message::plain_file_not_written, FileOutcome::not_written, OrvanText::output_not_written},
                  });
    if (!found) {
        return std::nullopt;
    }
    switch (found->text) {
    case OrvanText::key_not_opened:
    case OrvanText::key_not_read:
        return failed(base, found->outcome, found->text, {key});
    case OrvanText::key_short_decrypt:
        return failed(base, found->outcome, found->text, {key, needed});
    case OrvanText::stored_name_refused:
        return failed(base, found->outcome, found->text, {base.stored_name.value_or("")});
    case OrvanText::output_is_input:
    case OrvanText::output_exists:
    case OrvanText::output_not_opened:
    case OrvanText::output_not_written:
        return failed(base, found->outcome, found->text, {output});
    default:
        return failed(base, found->outcome, found->text);
    }
}

// The header of crypted file `file`, read beforehand for what decrypt,
// verify and inspect show of it; a failure as its report. Standard input
// can be read only once: its header is left to the decryption.
std::variant<std::optional<HeaderReading>, FileReport> read_header_first(FileReport& report, const std::string& key)
{
    if (is_standard_stream(report.file)) {
        return std::optional<HeaderReading>();
    }
    const HeaderReading reading = call_read_header(report.file.c_str(), input_path(key));
    if (auto failure = header_failure(report, reading, key)) {
        return *failure;
    }
    report.stored_name = std::string(stored_name_of(reading.header));
    report.bytes = reading.body_length;
    if (reading.key_length < reading.key_length_needed) {
        return failed(report, FileOutcome::key_short, OrvanText::key_short_decrypt,
                      {key, std::to_string(reading.key_length_needed)});
    }
    return std::optional<HeaderReading>(reading);
}

FileReport encrypt_one(RunFiles& run, std::size_t index, FileReport report)
{
    const OrvanOptions& options = run.options();
    const std::string& key = *options.key;
    const std::string output = *run.planned_output(index);
    report.output = output;
    const char* plain = input_path(report.file);
    const char* crypted = output_path(output);
    if (plain == nullptr || crypted == nullptr || input_path(key) == nullptr) {
        return failed(report, FileOutcome::unsupported, OrvanText::no_standard_streams);
    }
    if (!options.force && !is_standard_stream(output) && output_would_replace(output)) {
        return failed(report, FileOutcome::exists, OrvanText::output_exists, {output});
    }
    const std::vector<Message> messages = call_encrypt(plain, crypted, input_path(key), run.language(), run.progress());
    report.stored_name = std::string(base_name(plain));
    if (reported(messages, Message::file_encrypted)) {
        report.text = OrvanText::encrypted;
        report.values = {output};
        const auto written = regular_size(output);
        const std::uint64_t header = HEADER_FIXED_LENGTH + report.stored_name->size();
        report.bytes = written && *written >= header ? std::optional<std::uint64_t>(*written - header)
                                                     : regular_size(report.file);
        return report;
    }
    const auto found = first_reported(
        messages, {
                      {Message::stored_name_too_long, FileOutcome::name_too_long, OrvanText::name_too_long},
                      {Message::same_file, FileOutcome::output_is_input, OrvanText::output_is_input},
                      {Message::crypted_file_not_opened, FileOutcome::cannot_create, OrvanText::output_not_opened},
                      {Message::key_file_not_opened, FileOutcome::key_cannot_open, OrvanText::key_not_opened},
                      {Message::key_file_short_encrypt, FileOutcome::key_short, OrvanText::key_short_encrypt},
                      {Message::key_file_not_read, FileOutcome::key_read_failed, OrvanText::key_not_read},
                      {Message::random_numbers_not_drawn, FileOutcome::no_random, OrvanText::no_random_numbers},
                      {Message::plain_file_not_opened, FileOutcome::cannot_open, OrvanText::input_not_opened},
                      {Message::plain_file_not_read, FileOutcome::read_failed, OrvanText::input_not_read},
                      {Message::crc_file_not_opened, FileOutcome::read_failed, OrvanText::input_not_read},
                      {Message::crypted_file_not_written, FileOutcome::not_written, OrvanText::output_not_written},
                  });
    // A crypted file written in place into a pipe gets its header first,
    // which needs the plain file's CRC-32 before its body: a plain file
    // that can be read only once is refused then.
    if (found && found->message == Message::plain_file_not_opened && !regular_size(report.file) &&
        written_in_place(output)) {
        return failed(report, FileOutcome::cannot_open, OrvanText::input_read_once, {output});
    }
    const Mapping mapping = found.value_or(
        Mapping{Message::crypted_file_not_written, FileOutcome::not_written, OrvanText::output_not_written});
    switch (mapping.text) {
    case OrvanText::output_is_input:
    case OrvanText::output_not_opened:
    case OrvanText::output_not_written:
        return failed(report, mapping.outcome, mapping.text, {output});
    case OrvanText::key_not_opened:
    case OrvanText::key_short_encrypt:
    case OrvanText::key_not_read:
        return failed(report, mapping.outcome, mapping.text, {key});
    default:
        return failed(report, mapping.outcome, mapping.text);
    }
}

FileReport decrypt_one(RunFiles& run, std::size_t index, FileReport report, bool verify_only)
{
    const OrvanOptions& options = run.options();
    const std::string& key = *options.key;
    if (input_path(report.file) == nullptr || input_path(key) == nullptr) {
        return failed(report, FileOutcome::unsupported, OrvanText::no_standard_streams);
    }
    auto first = read_header_first(report, key);
    if (auto* failure = std::get_if<FileReport>(&first)) {
        return *failure;
    }
    const std::optional<HeaderReading> reading = std::get<std::optional<HeaderReading>>(first);
    const std::string needed = reading ? std::to_string(reading->key_length_needed) : std::string();

    PlainPath plain{};
    std::string output;
    if (verify_only) {
        std::strcpy(plain.data(), null_device_path());
    } else {
        // The stored name is taken in the current folder by the mode
        // itself, which then never replaces a file that gets the name
        // meanwhile; in another folder it is checked here first.
        bool mode_takes_stored_name = false;
        if (run.planned_output(index)) {
            output = *run.planned_output(index);
        } else {
            const std::string folder = options.output_folder ? *options.output_folder : folder_part(report.file);
            const std::string_view name = base_name(*report.stored_name);
            if (!usable_plain_name(name)) {
                return failed(report, FileOutcome::refused_name, OrvanText::stored_name_refused,
                              {*report.stored_name});
            }
            output = joined(folder, name);
            switch (run.claim(output)) {
            case RunFiles::Claim::taken:
                break;
            case RunFiles::Claim::is_input:
                return failed(report, FileOutcome::output_is_input, OrvanText::output_is_input, {output});
            case RunFiles::Claim::another_has_it:
                return failed(report, FileOutcome::output_taken, OrvanText::output_taken, {output});
            }
            mode_takes_stored_name = folder.empty() && !options.force;
        }
        report.output = output;
        const char* target = output_path(output);
        if (target == nullptr) {
            return failed(report, FileOutcome::unsupported, OrvanText::no_standard_streams);
        }
        if (!options.force && !is_standard_stream(output) && output_would_replace(output)) {
            return failed(report, FileOutcome::exists, OrvanText::output_exists, {output});
        }
        if (std::strlen(target) >= plain.size()) {
            return failed(report, FileOutcome::cannot_create, OrvanText::output_not_opened, {output});
        }
        if (!mode_takes_stored_name) {
            std::strcpy(plain.data(), target);
        }
    }

    const std::vector<Message> messages =
        call_decrypt(input_path(report.file), input_path(key), plain, run.language(), run.progress());
    if (reported(messages, Message::crc_ok) || reported(messages, Message::crc_wrong)) {
        const bool ok = reported(messages, Message::crc_ok);
        report.crc_ok = ok;
        if (verify_only) {
            return ok ? failed(report, FileOutcome::ok, OrvanText::verified)
                      : failed(report, FileOutcome::crc_wrong, OrvanText::crc_wrong);
        }
        if (ok) {
            return failed(report, FileOutcome::ok, OrvanText::decrypted, {output});
        }
        return failed(report, FileOutcome::crc_wrong,
                      reported(messages, Message::plain_file_kept) ? OrvanText::crc_wrong_kept
                                                                   : OrvanText::crc_wrong_new,
                      {output});
    }
    if (auto failure = decryption_failure(report, messages, key, output, needed)) {
        return *failure;
    }
    return failed(report, FileOutcome::not_written, OrvanText::output_not_written, {output});
}

FileReport inspect_one(const RunFiles& run, FileReport report)
{
    const std::string& key = *run.options().key;
    const char* crypted = input_path(report.file);
    if (crypted == nullptr || input_path(key) == nullptr) {
        return failed(report, FileOutcome::unsupported, OrvanText::no_standard_streams);
    }
    const HeaderReading reading = call_read_header(crypted, input_path(key));
    if (auto failure = header_failure(report, reading, key)) {
        return *failure;
    }
    report.stored_name = std::string(stored_name_of(reading.header));
    report.bytes = reading.body_length;
    report.header = HeaderFacts{reading.header.mix_offset, reading.header.wheel_offset, reading.header.plain_crc,
                                reading.key_length_needed};
    if (reading.key_length < reading.key_length_needed) {
        return failed(report, FileOutcome::key_short, OrvanText::key_short_decrypt,
                      {key, std::to_string(reading.key_length_needed)});
    }
    return failed(report, FileOutcome::ok, OrvanText::inspected);
}

enum class LineRead { read, not_opened, too_long };

// The first line of the file at `path` ("-": standard input), without its
// line end, into `authentication`; the bytes pass through no other buffer
// but one that is wiped.
LineRead read_authentication(const std::string& path, std::array<char, 256>& authentication)
{
    const char* opened = input_path(path);
    auto file = opened != nullptr ? InputFile::open(system_file_layer(), opened) : std::nullopt;
    if (!file) {
        return LineRead::not_opened;
    }
    // Room for the longest authentication and its CR LF.
    std::array<std::uint8_t, 258> line{};
    const WipedOnExit line_wiped(line);
    std::size_t filled = 0;
    std::uint8_t* end = nullptr;
    while (filled < line.size()) {
        const std::size_t got = file->read_unbuffered(std::span(line.data() + filled, line.size() - filled));
        end = static_cast<std::uint8_t*>(std::memchr(line.data() + filled, '\n', got));
        filled += got;
        if (end != nullptr || got == 0) {
            break;
        }
    }
    if (file->failed()) {
        return LineRead::not_opened;
    }
    std::size_t length = end != nullptr ? static_cast<std::size_t>(end - line.data()) : filled;
    if (end == nullptr && filled == line.size()) {
        return LineRead::too_long;
    }
    if (length > 0 && line[length - 1] == '\r') {
        --length;
    }
    if (length >= authentication.size()) {
        return LineRead::too_long;
    }
    std::copy_n(line.begin(), length, authentication.begin());
    authentication[length] = '\0';
    return LineRead::read;
}

}  // namespace

RunFiles::RunFiles(const OrvanOptions& options, OrvanLanguage language, std::FILE* progress)
    : options_(options), language_(language), progress_(progress)
{
    const std::vector<std::string>& files = options.files;
    if (options.key && !is_standard_stream(*options.key)) {
        key_ = identity_of(options.key->c_str());
    }
    refused_.resize(files.size());
    planned_.resize(files.size());
    std::vector<std::pair<FileIdentity, std::size_t>> seen;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        std::optional<FileIdentity> identity;
        FileReport base;
        base.file = file;
        base.command = options.command;
        if (!is_standard_stream(file)) {
            identity = identity_of(file.c_str());
            if (is_folder(file)) {
                refused_[i] = failed(base, FileOutcome::is_folder, OrvanText::input_is_folder);
            } else if (identity) {
                const auto before = std::find_if(seen.begin(), seen.end(),
                                                 [&](const auto& entry) { return entry.first == *identity; });
                if (before != seen.end()) {
                    refused_[i] = failed(base, FileOutcome::repeated, OrvanText::input_repeated,
                                         {files[before->second]});
                } else {
                    seen.emplace_back(*identity, i);
                }
            }
        }
        inputs_.push_back(identity);
    }
    // The outputs known before the work, claimed in the order of the files.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        std::optional<std::string> output;
        if (options.output) {
            output = *options.output;
        } else if (is_standard_stream(file)) {
            output = std::string("-");
        } else if (options.command == OrvanCommand::encrypt) {
            const std::string folder = options.output_folder ? *options.output_folder : folder_part(file);
            output = joined(folder, base_name(file)) + options.suffix;
        }
        if (!output || (options.command != OrvanCommand::encrypt && options.command != OrvanCommand::decrypt)) {
            continue;
        }
        planned_[i] = output;
        if (refused_[i] || is_standard_stream(*output)) {
            continue;
        }
        FileReport base;
        base.file = file;
        base.command = options.command;
        base.output = output;
        switch (claim_locked(*output)) {
        case Claim::taken:
            break;
        case Claim::is_input:
            refused_[i] = failed(base, FileOutcome::output_is_input, OrvanText::output_is_input, {*output});
            break;
        case Claim::another_has_it:
            refused_[i] = failed(base, FileOutcome::output_taken, OrvanText::output_taken, {*output});
            break;
        }
    }
}

RunFiles::Claim RunFiles::claim(const std::string& output)
{
    const std::lock_guard<std::mutex> held(lock_);
    return claim_locked(output);
}

RunFiles::Claim RunFiles::claim_locked(const std::string& output)
{
    if (const auto identity = identity_of(output.c_str())) {
        if (identity == key_ || std::find(inputs_.begin(), inputs_.end(), identity) != inputs_.end()) {
            return Claim::is_input;
        }
    }
    return outputs_.insert(claim_key(output)).second ? Claim::taken : Claim::another_has_it;
}

FileReport run_file(RunFiles& run, std::size_t index)
{
    if (const auto& refused = run.refused_before(index)) {
        return *refused;
    }
    FileReport report;
    report.file = run.options().files[index];
    report.command = run.options().command;
    switch (report.command) {
    case OrvanCommand::encrypt:
        return encrypt_one(run, index, std::move(report));
    case OrvanCommand::decrypt:
        return decrypt_one(run, index, std::move(report), false);
    case OrvanCommand::verify:
        return decrypt_one(run, index, std::move(report), true);
    case OrvanCommand::inspect:
        return inspect_one(run, std::move(report));
    case OrvanCommand::keygen:
    case OrvanCommand::none:
        break;
    }
    return report;
}

FileReport run_keygen(const OrvanOptions& options, OrvanLanguage language, AskHidden ask, std::FILE* progress)
{
    FileReport report;
    report.file = options.files.front();
    report.command = OrvanCommand::keygen;
    report.output = report.file;
    const char* key_path = output_path(report.file);
    if (key_path == nullptr) {
        return failed(report, FileOutcome::unsupported, OrvanText::no_standard_streams);
    }
    if (!options.force && !is_standard_stream(report.file) && output_would_replace(report.file)) {
        return failed(report, FileOutcome::exists, OrvanText::output_exists, {report.file});
    }
    std::array<char, 256> authentication{};
    const WipedOnExit authentication_wiped(authentication);
    if (options.authentication_file) {
        switch (read_authentication(*options.authentication_file, authentication)) {
        case LineRead::read:
            break;
        case LineRead::not_opened:
            return failed(report, FileOutcome::no_authentication, OrvanText::authentication_file_not_opened,
                          {*options.authentication_file});
        case LineRead::too_long:
            return failed(report, FileOutcome::authentication_too_long, OrvanText::authentication_too_long);
        }
    } else {
        const Console terminal{stderr, edition_catalogue(language), nullptr};
        switch (ask_authentication(ask, terminal, authentication)) {
        case AskedAuthentication::differ:
            return failed(report, FileOutcome::authentication_differs, OrvanText::authentication_differs);
        case AskedAuthentication::too_long:
            return failed(report, FileOutcome::authentication_too_long, OrvanText::authentication_too_long);
        case AskedAuthentication::not_asked:
        case AskedAuthentication::taken:
            break;
        }
    }
    if (authentication[0] == '\0') {
        return failed(report, FileOutcome::no_authentication, OrvanText::authentication_missing);
    }
    const std::vector<Message> messages =
        call_make_key_file(authentication, key_path, options.length, language, progress);
    if (reported(messages, Message::key_file_created)) {
        report.bytes = options.length;
        return failed(report, FileOutcome::ok, OrvanText::key_made, {std::to_string(options.length)});
    }
    if (reported(messages, Message::key_file_not_opened)) {
        return failed(report, FileOutcome::cannot_create, OrvanText::output_not_opened, {report.file});
    }
    return failed(report, FileOutcome::not_written, OrvanText::output_not_written, {report.file});
}
