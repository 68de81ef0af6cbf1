/*
 * Does the work on each file and puts its result into a FileReport. The RunFiles constructor looks
 * at all inputs first, refuses folders and repeated files, and claims the outputs it can already
 * name. run_file then returns such a refusal or goes on to encrypt_one, decrypt_one or
 * inspect_one, whose results are mapped by from_outcome or header_failure. The jobs of a run share
 * the claimed outputs, the byte counter and the mode console, and a claim made during the work
 * takes a lock. run_keygen stands apart and needs no RunFiles.
 */
#include "driver/orvan_tasks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <utility>

#include "driver/ask_authentication.h"
#include "driver/orvan_events.h"
#include "format/base_name.h"
#include "modes/crypted_header_reading.h"
#include "modes/decrypt_file.h"
#include "modes/encrypt_file.h"
#include "modes/make_key_file.h"
#include "system/secret_memory.h"
#include "system/standard_streams.h"

namespace {

namespace fs = std::filesystem;

bool is_standard_stream(const std::string& path) { return path == "-"; }

// The path the file layer opens for `path`: "-" is standard input or
// output; nullptr where the system has no path for them.
const char* input_path(const std::string& path)
{
    // For an ordinary path the pointer leads into `path` itself, so the string must outlive every
    // use of the result.
    return is_standard_stream(path) ? standard_input_path() : path.c_str();
}

const char* output_path(const std::string& path)
{
    return is_standard_stream(path) ? standard_output_path() : path.c_str();
}

// The folder part of `path` that base_name leaves out, separator included.
std::string folder_part(const std::string& path)
{
    // The name is the end of the path, so cutting off its length leaves the folder: "dir/a.txt"
    // has 9 characters, the name 5, and "dir/" remains. A bare name gives an empty folder.
    return path.substr(0, path.size() - base_name(path).size());
}

std::string joined(const std::string& folder, std::string_view name)
{
    // A separator after an empty folder would turn the name into a path at the root. Otherwise one
    // is added only where it is absent: "out" and "out/" both give "out/a" for the name "a".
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
    // symlink_status looks at the link and not at its target, so a link that leads nowhere still
    // counts as something that would be replaced. A path that cannot be examined counts as nothing
    // there.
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
    // status follows links and output_would_replace does not: a link to a device therefore counts
    // as something to replace, not as written in place. A path that does not exist yet is not
    // written in place either.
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
    // Pipes, devices, standard streams and files that cannot be examined give no size, which
    // callers must take as unknown and not as 0.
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
    // This works on the text alone, so it also serves outputs that do not exist yet: in the folder
    // /w both "a" and "./a" become /w/a. Links are not resolved.
    return (error ? fs::path(path) : absolute).lexically_normal().string();
}

// Works on its own copy, so the caller's report stays unchanged unless the result is assigned
// back. It replaces the outcome, the text and the values and keeps the rest, such as error_number,
// stored_name and bytes. Successful results use it too, with FileOutcome::ok.
FileReport failed(FileReport report, FileOutcome outcome, OrvanText text, std::vector<std::string> values = {})
{
    report.outcome = outcome;
    report.text = text;
    report.values = std::move(values);
    return report;
}

// A mode's outcome as a report: `key` and `output` as the user named them.
FileReport from_outcome(FileReport report, const ModeOutcome& mode, const std::string& key, const std::string& output)
{
    // The system's number is stored before the switch, so that the copies made by `failed` in
    // every branch carry it.
    if (mode.cause) {
        report.error_number = mode.cause->number;
    }
    switch (mode.outcome) {
    case Outcome::key_file_created:
    case Outcome::file_encrypted:
        // The text for these two is set by the callers, encrypt_one and run_keygen, because its
        // values are known there.
        return report;
    case Outcome::decrypted:
        report.crc_ok = true;
        return failed(report, FileOutcome::ok, OrvanText::decrypted, {output});
    case Outcome::decrypted_crc_wrong:
        report.crc_ok = false;
        return failed(report, FileOutcome::crc_wrong, OrvanText::crc_wrong_new, {output});
    case Outcome::decrypted_crc_wrong_kept:
        report.crc_ok = false;
        return failed(report, FileOutcome::crc_wrong, OrvanText::crc_wrong_kept, {output});
    case Outcome::authentication_missing:
        return failed(report, FileOutcome::no_authentication, OrvanText::authentication_missing);
    case Outcome::same_file:
        return failed(report, FileOutcome::output_is_input, OrvanText::output_is_input, {output});
    case Outcome::stored_name_too_long:
        return failed(report, FileOutcome::name_too_long, OrvanText::name_too_long);
    case Outcome::key_file_short_encrypt:
        return failed(report, FileOutcome::key_short, OrvanText::key_short_encrypt, {key});
    case Outcome::key_file_short_decrypt:
        return failed(report, FileOutcome::key_short, OrvanText::key_short_decrypt,
                      {key, std::to_string(mode.key_length_needed)});
    case Outcome::wrong_key_or_damaged:
        return failed(report, FileOutcome::wrong_key, OrvanText::wrong_key);
    case Outcome::plain_file_exists:
        return failed(report, FileOutcome::exists, OrvanText::output_exists, {output});
    case Outcome::random_numbers_not_drawn:
        return failed(report, FileOutcome::no_random, OrvanText::no_random_numbers);
    case Outcome::key_file_not_opened:
        // -m names its output the key file.
        return report.command == OrvanCommand::keygen
                   ? failed(report, FileOutcome::cannot_create, OrvanText::output_not_opened, {output})
                   : failed(report, FileOutcome::key_cannot_open, OrvanText::key_not_opened, {key});
    case Outcome::key_file_not_read:
        return failed(report, FileOutcome::key_read_failed, OrvanText::key_not_read, {key});
    case Outcome::key_file_changed:
        return failed(report, FileOutcome::key_changed, OrvanText::key_changed, {key});
    case Outcome::plain_file_changed:
    case Outcome::crypted_file_changed:
        // The plain file is the input of encrypt, the crypted file that of
        // decrypt and verify: either way the input changed.
        return failed(report, FileOutcome::changed, OrvanText::input_changed);
    case Outcome::key_file_not_written:
        return failed(report, FileOutcome::not_written, OrvanText::output_not_written, {output});
    case Outcome::plain_file_not_opened:
    case Outcome::plain_file_not_read:
    case Outcome::plain_file_not_written:
    case Outcome::crypted_file_not_opened:
    case Outcome::crypted_file_not_read:
    case Outcome::crypted_file_not_written:
        // For these six the command decides whether the input or the output is meant, which is
        // worked out below.
        break;
    }
    // The plain file is the input of encrypt and the output of decrypt; the
    // crypted file the other way round.
    const bool plain_is_input = report.command == OrvanCommand::encrypt;
    // True when the file that failed is the input. For encrypt, plain_file_not_read gives true ==
    // true, so the input. For decrypt, plain_file_not_written gives true == false, so the output,
    // and crypted_file_not_opened gives false == false, so the input again. Verify counts as
    // decrypt here.
    const bool on_input = (mode.outcome == Outcome::plain_file_not_opened || mode.outcome == Outcome::plain_file_not_read ||
                           mode.outcome == Outcome::plain_file_not_written) == plain_is_input;
    const bool opening = mode.outcome == Outcome::plain_file_not_opened || mode.outcome == Outcome::crypted_file_not_opened;
    if (on_input) {
        return opening ? failed(report, FileOutcome::cannot_open, OrvanText::input_not_opened)
                       : failed(report, FileOutcome::read_failed, OrvanText::input_not_read);
    }
    return opening ? failed(report, FileOutcome::cannot_create, OrvanText::output_not_opened, {output})
                   : failed(report, FileOutcome::not_written, OrvanText::output_not_written, {output});
}

// The failures a header reading tells, as a report.
std::optional<FileReport> header_failure(const FileReport& base, const HeaderReading& reading, const std::string& key)
{
    // Nothing returned means that the header was read. A key file too short for the body is not
    // among these outcomes; the callers compare the lengths themselves afterwards.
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

// Reads the header of crypted file `report.file` beforehand, for the stored
// name and the length that decrypt and verify show and for the key file's
// length; a failure as its report. Standard input can be read only once:
// its header is left to the decryption.
std::optional<FileReport> read_header_first(FileReport& report, const std::string& key)
{
    if (is_standard_stream(report.file)) {
        return std::nullopt;
    }
    const HeaderReading reading = read_crypted_header(report.file.c_str(), input_path(key));
    if (auto failure = header_failure(report, reading, key)) {
        return failure;
    }
    // Stored in the caller's report before the key's length is checked, so that the report of a
    // short key file still tells the name and the length.
    report.stored_name = std::string(stored_name_of(reading.header));
    report.bytes = reading.body_length;
    if (reading.key_length < reading.key_length_needed) {
        return failed(report, FileOutcome::key_short, OrvanText::key_short_decrypt,
                      {key, std::to_string(reading.key_length_needed)});
    }
    return std::nullopt;
}

// The order matters here: unusable streams and an existing output are refused before encrypt_file
// runs, and the reported facts are gathered after it.
FileReport encrypt_one(RunFiles& run, std::size_t index, FileReport report)
{
    const OrvanOptions& options = run.options();
    const std::string& key = *options.key;
    // Holds a value for each file of an encrypt run, as the RunFiles constructor plans one from
    // the output option, from standard input or from the input's name.
    const std::string output = *run.planned_output(index);
    report.output = output;
    const char* plain = input_path(report.file);
    const char* crypted = output_path(output);
    if (plain == nullptr || crypted == nullptr || input_path(key) == nullptr) {
        return failed(report, FileOutcome::unsupported, OrvanText::no_standard_streams);
    }
    // Standard output and whatever is written in place are let through, since they replace
    // nothing; --force skips the question.
    if (!options.force && !is_standard_stream(output) && output_would_replace(output)) {
        return failed(report, FileOutcome::exists, OrvanText::output_exists, {output});
    }
    CountingEvents events(run.bytes_done(), &run.mode_console());
    const ModeOutcome mode = encrypt_file(plain, crypted, input_path(key), events);
    // Taken from the path that is opened, so for "-" it is the name within the system's path for
    // standard input. It is set for failures too.
    report.stored_name = std::string(base_name(plain));
    // A crypted file written in place into a pipe gets its header first,
    // which needs the plain file's CRC-32 before its body: a plain file
    // that can be read only once is refused then.
    if (mode.outcome == Outcome::plain_file_not_opened && !regular_size(report.file) && written_in_place(output)) {
        // Returned before from_outcome, which would turn the same outcome into a plain message
        // that the input cannot be opened.
        return failed(report, FileOutcome::cannot_open, OrvanText::input_read_once, {output});
    }
    report = from_outcome(report, mode, key, output);
    if (mode.outcome == Outcome::file_encrypted) {
        report.text = OrvanText::encrypted;
        report.values = {output};
        const auto written = regular_size(output);
        // The plain length is what remains of the written file after the header, whose length
        // grows with the name: "a.txt" adds 5 bytes to the fixed part. The comparison below keeps
        // the unsigned subtraction from wrapping round. Without a regular output, such as a pipe,
        // the input's size is used, and if that is unknown too, bytes stays empty.
        const std::uint64_t header = HEADER_FIXED_LENGTH + report.stored_name->size();
        report.bytes = written && *written >= header ? std::optional<std::uint64_t>(*written - header)
                                                     : regular_size(report.file);
    }
    return report;
}

// Serves both decrypt and verify. Verify skips the whole choice of an output and changes the
// wording of the result at the end.
FileReport decrypt_one(RunFiles& run, std::size_t index, FileReport report, bool verify_only)
{
    const OrvanOptions& options = run.options();
    const std::string& key = *options.key;
    if (input_path(report.file) == nullptr || input_path(key) == nullptr) {
        return failed(report, FileOutcome::unsupported, OrvanText::no_standard_streams);
    }
    if (auto failure = read_header_first(report, key)) {
        return *failure;
    }

    PlainPath plain{};
    std::string output;
    // Stays at `replace` for verify, for --force and for outputs written in place; the remaining
    // case sets `fail` below.
    OutputFile::IfTargetExists if_exists = OutputFile::IfTargetExists::replace;
    if (verify_only) {
        // Verify runs a full decryption into the null device, so the CRC gets checked while no
        // plain file is kept.
        std::strcpy(plain.data(), null_device_path());
    } else {
        if (run.planned_output(index)) {
            output = *run.planned_output(index);
        } else {
            const std::string folder = options.output_folder ? *options.output_folder : folder_part(report.file);
            // The stored name is present here: standard input has a planned output, and for other
            // files read_header_first has set it. base_name leaves out a folder in the stored
            // name, and what remains must pass usable_plain_name before it is joined to the
            // folder.
            const std::string_view name = base_name(*report.stored_name);
            if (!usable_plain_name(name)) {
                return failed(report, FileOutcome::refused_name, OrvanText::stored_name_refused,
                              {*report.stored_name});
            }
            output = joined(folder, name);
            // The name is known only now that the header has been read, so the claim could not be
            // made in the constructor. Two crypted files that hold the same name and go to one
            // folder meet here, and the second claim is refused.
            switch (run.claim(output)) {
            case RunFiles::Claim::taken:
                break;
            case RunFiles::Claim::is_input:
                return failed(report, FileOutcome::output_is_input, OrvanText::output_is_input, {output});
            case RunFiles::Claim::another_has_it:
                return failed(report, FileOutcome::output_taken, OrvanText::output_taken, {output});
            }
        }
        report.output = output;
        const char* target = output_path(output);
        if (target == nullptr) {
            return failed(report, FileOutcome::unsupported, OrvanText::no_standard_streams);
        }
        // The terminating zero needs a place as well, so a target exactly as long as the buffer is
        // already too long. The strcpy below relies on this check.
        if (std::strlen(target) >= plain.size()) {
            return failed(report, FileOutcome::cannot_create, OrvanText::output_not_opened, {output});
        }
        std::strcpy(plain.data(), target);
        // Without --force the mode keeps what has the output's name, also
        // when it comes while the plain file is written; a device or pipe is
        // written in place and replaces nothing.
        if (!options.force && !written_in_place(output)) {
            if_exists = OutputFile::IfTargetExists::fail;
        }
    }

    CountingEvents events(run.bytes_done(), &run.mode_console());
    const ModeOutcome mode = decrypt_file(input_path(report.file), input_path(key), plain, events,
                                          system_file_layer(), std::nullopt, if_exists);
    // Read from standard input, the header is first read by the mode.
    if (mode.header_stored_name && !report.stored_name) {
        report.stored_name = mode.header_stored_name;
    }
    report = from_outcome(report, mode, key, output);
    // crc_ok is set only when from_outcome saw a decryption that reached its CRC check; other
    // failures pass through unchanged. Verify replaces the texts here because those of decrypt
    // name an output, and verify has none.
    if (verify_only && report.crc_ok) {
        return *report.crc_ok ? failed(report, FileOutcome::ok, OrvanText::verified)
                              : failed(report, FileOutcome::crc_wrong, OrvanText::crc_wrong);
    }
    return report;
}

// Reads the header alone and does not run a mode, so it neither counts bytes nor claims an output.
FileReport inspect_one(const RunFiles& run, FileReport report)
{
    const std::string& key = *run.options().key;
    const char* crypted = input_path(report.file);
    if (crypted == nullptr || input_path(key) == nullptr) {
        return failed(report, FileOutcome::unsupported, OrvanText::no_standard_streams);
    }
    const HeaderReading reading = read_crypted_header(crypted, input_path(key));
    if (auto failure = header_failure(report, reading, key)) {
        return *failure;
    }
    report.stored_name = std::string(stored_name_of(reading.header));
    report.bytes = reading.body_length;
    // Set before the key's length is checked: report_file prints the facts whenever a header is
    // present. A key file of 1000 bytes where 1432 are needed thus gives both inspect's line and
    // the failure message.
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
    if (opened == nullptr) {
        return LineRead::not_opened;
    }
    Result<InputFile> file = InputFile::open(system_file_layer(), opened);
    if (!file) {
        return LineRead::not_opened;
    }
    // Room for the longest authentication and its CR LF.
    std::array<std::uint8_t, 258> line{};
    // Declared right after the buffer, so that each return below wipes it.
    const WipedOnExit line_wiped(line);
    std::size_t filled = 0;
    std::uint8_t* end = nullptr;
    while (filled < line.size()) {
        // A read may return fewer bytes than asked for, as from a terminal or a pipe, so the loop
        // goes on until a line end, the end of the file or a full buffer.
        const Result<std::size_t> got = file->read_unbuffered(std::span(line.data() + filled, line.size() - filled));
        if (!got) {
            return LineRead::not_opened;
        }
        // Searches just the bytes that have now arrived, as the earlier ones held no line end;
        // `filled` must therefore grow after the search.
        end = static_cast<std::uint8_t*>(std::memchr(line.data() + filled, '\n', *got));
        filled += *got;
        if (end != nullptr || *got == 0) {
            break;
        }
    }
    std::size_t length = end != nullptr ? static_cast<std::size_t>(end - line.data()) : filled;
    // A full buffer without a line end is too long whatever follows. A last line that simply ends
    // with the file is accepted, with `filled` as its length.
    if (end == nullptr && filled == line.size()) {
        return LineRead::too_long;
    }
    if (length > 0 && line[length - 1] == '\r') {
        --length;
    }
    // One place is kept for the terminating zero, so 255 characters are the most. With CR LF, 255
    // characters give a length of 256 up to the line feed, and dropping the CR makes it 255, which
    // fits; 256 characters are refused.
    if (length >= authentication.size()) {
        return LineRead::too_long;
    }
    std::copy_n(line.begin(), length, authentication.begin());
    authentication[length] = '\0';
    return LineRead::read;
}

}  // namespace

RunFiles::RunFiles(const OrvanOptions& options, OrvanLanguage language, std::FILE* progress)
    : options_(options), mode_console_{stderr, edition_catalogue(language), progress}
{
    const std::vector<std::string>& files = options.files;
    if (options.key && !is_standard_stream(*options.key)) {
        // The key file's identity is kept so that claim_locked can refuse an output that would
        // overwrite it.
        key_ = identity_of(options.key->c_str());
    }
    refused_.resize(files.size());
    planned_.resize(files.size());
    // Identity and position of each file met for the first time. With the files a, b and ./a, the
    // third has the identity of the first, so it is refused and its message names files[0]. A file
    // without an identity is not refused here; its failure comes up when it is opened.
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
        // Also pushed when empty, so the positions match those of `files`. The loop has to finish
        // before outputs are claimed, because the output of an early file may be an input named
        // later.
        inputs_.push_back(identity);
    }
    // The outputs known before the work, claimed in the order of the files.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        std::optional<std::string> output;
        if (options.output) {
            // The given output wins over everything else; after it, standard input goes to
            // standard output.
            output = *options.output;
        } else if (is_standard_stream(file)) {
            output = std::string("-");
        } else if (options.command == OrvanCommand::encrypt) {
            const std::string folder = options.output_folder ? *options.output_folder : folder_part(file);
            // With the suffix ".x" and no output folder, "d/a.txt" becomes "d/a.txt.x", next to
            // its input. Decrypt gets no name here, since it depends on the header.
            output = joined(folder, base_name(file)) + options.suffix;
        }
        // Verify and inspect write no output, so nothing is planned for them even when one could
        // be named.
        if (!output || (options.command != OrvanCommand::encrypt && options.command != OrvanCommand::decrypt)) {
            continue;
        }
        planned_[i] = output;
        // A refused file must not hold a name that another file could use, and standard output is
        // no path to claim.
        if (refused_[i] || is_standard_stream(*output)) {
            continue;
        }
        FileReport base;
        base.file = file;
        base.command = options.command;
        base.output = output;
        // Called without the lock, as no other thread can know the object while it is being
        // constructed. Claims follow the order of the files: when a/x and b/x are encrypted into
        // one folder, the first gets the name and the second is refused.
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
    // decrypt_one calls this from several jobs, and both the look-up and the insertion in outputs_
    // must happen as one step.
    const std::lock_guard<std::mutex> held(lock_);
    return claim_locked(output);
}

// The caller holds lock_ or, like the constructor, is the sole user of the object.
RunFiles::Claim RunFiles::claim_locked(const std::string& output)
{
    if (const auto identity = identity_of(output.c_str())) {
        // Comparing identities also finds an input that the output names by another spelling.
        // `identity` holds a value here, so it does not match the empty entries in inputs_ or an
        // empty key_.
        if (identity == key_ || std::find(inputs_.begin(), inputs_.end(), identity) != inputs_.end()) {
            return Claim::is_input;
        }
    }
    // insert tells false when the same key is already there, so one step both tests and claims the
    // name.
    return outputs_.insert(claim_key(output)).second ? Claim::taken : Claim::another_has_it;
}

FileReport run_file(RunFiles& run, std::size_t index)
{
    // Refusals from the constructor come first, so that a refused file is not even opened.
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
    // run_orvan sends keygen to run_keygen, so it is not expected here.
    case OrvanCommand::none:
        break;
    }
    return report;
}

FileReport run_keygen(const OrvanOptions& options, OrvanLanguage language, AskHidden ask, std::FILE* progress)
{
    FileReport report;
    // options.files must hold at least one name. For keygen the named file is the output, hence
    // the same value in both fields.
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
    // Set up before anything is read into the buffer, so that it is wiped on every way out of the
    // function.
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
        // The questions get a console without a progress stream; the one used for the work is
        // built afterwards.
        const Console terminal{stderr, edition_catalogue(language), nullptr};
        switch (ask_authentication(ask, terminal, authentication)) {
        case AskedAuthentication::differ:
            return failed(report, FileOutcome::authentication_differs, OrvanText::authentication_differs);
        case AskedAuthentication::too_long:
            return failed(report, FileOutcome::authentication_too_long, OrvanText::authentication_too_long);
        // not_asked goes on like taken; the test of the first character below decides whether
        // there is an authentication at all.
        case AskedAuthentication::not_asked:
        case AskedAuthentication::taken:
            break;
        }
    }
    // Catches an empty first line of the authentication file as well as an empty answer, before
    // the key file is touched.
    if (authentication[0] == '\0') {
        return failed(report, FileOutcome::no_authentication, OrvanText::authentication_missing);
    }
    // CountingEvents needs a counter to raise. Here it is a local one, as there is no RunFiles
    // whose counter could be shared.
    std::atomic<std::uint64_t> done{0};
    const Console console{stderr, edition_catalogue(language), progress};
    CountingEvents events(done, &console);
    const ModeOutcome mode = make_key_file(authentication, key_path, options.length, events);
    // No key is named: for keygen, a key file that cannot be opened or written is reported through
    // the output's name.
    report = from_outcome(report, mode, "", report.file);
    if (mode.outcome == Outcome::key_file_created) {
        // from_outcome leaves the report of a created key file without text and values of its own,
        // so they are filled in here.
        report.bytes = options.length;
        report.values = {std::to_string(options.length)};
        report.text = OrvanText::key_made;
    }
    return report;
}
