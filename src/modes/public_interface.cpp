// The library's public calls (include/orvan/orvan.h): each checks what the
// core cannot take, then hands over to the working mode and puts its
// outcome into the public types. Nothing here decides anything the modes
// decide.
#include "orvan/orvan.h"

#include <algorithm>
#include <array>

#include "format/crypted_header.h"
#include "format/plain_path.h"
#include "modes/crypted_header_reading.h"
#include "modes/decrypt_file.h"
#include "modes/encrypt_file.h"
#include "modes/make_key_file.h"
#include "system/secret_memory.h"

namespace orvan {
namespace {

// No case has a default: a case the core gains fails the build here until
// it has its public form.
Outcome public_outcome(::Outcome outcome)
{
    // Inside this namespace a bare Outcome is the public type and ::Outcome the core's. The public
    // one also has cases no mode returns, such as path_not_usable and header_read, which the calls
    // below set themselves.
    switch (outcome) {
    case ::Outcome::key_file_created: return Outcome::key_file_created;
    case ::Outcome::file_encrypted: return Outcome::file_encrypted;
    case ::Outcome::decrypted: return Outcome::decrypted;
    case ::Outcome::decrypted_crc_wrong: return Outcome::decrypted_crc_wrong;
    case ::Outcome::decrypted_crc_wrong_kept: return Outcome::decrypted_crc_wrong_kept;
    case ::Outcome::authentication_missing: return Outcome::authentication_missing;
    case ::Outcome::same_file: return Outcome::same_file;
    case ::Outcome::stored_name_too_long: return Outcome::stored_name_too_long;
    case ::Outcome::key_file_short_encrypt: return Outcome::key_file_short_encrypt;
    case ::Outcome::key_file_short_decrypt: return Outcome::key_file_short_decrypt;
    case ::Outcome::wrong_key_or_damaged: return Outcome::wrong_key_or_damaged;
    case ::Outcome::plain_file_exists: return Outcome::plain_file_exists;
    case ::Outcome::random_numbers_not_drawn: return Outcome::random_numbers_not_drawn;
    case ::Outcome::plain_file_not_opened: return Outcome::plain_file_not_opened;
    case ::Outcome::plain_file_not_read: return Outcome::plain_file_not_read;
    case ::Outcome::plain_file_not_written: return Outcome::plain_file_not_written;
    case ::Outcome::crypted_file_not_opened: return Outcome::crypted_file_not_opened;
    case ::Outcome::crypted_file_not_read: return Outcome::crypted_file_not_read;
    case ::Outcome::crypted_file_not_written: return Outcome::crypted_file_not_written;
    case ::Outcome::key_file_not_opened: return Outcome::key_file_not_opened;
    case ::Outcome::key_file_not_read: return Outcome::key_file_not_read;
    case ::Outcome::key_file_not_written: return Outcome::key_file_not_written;
    case ::Outcome::plain_file_changed: return Outcome::plain_file_changed;
    case ::Outcome::crypted_file_changed: return Outcome::crypted_file_changed;
    case ::Outcome::key_file_changed: return Outcome::key_file_changed;
    }
    // An enum with a fixed underlying type can hold values without a name, so the compiler may
    // still ask for a return here.
    return Outcome::crypted_file_not_read;  // not reached: every case returns above
}

File public_file(FileRole file)
{
    switch (file) {
    case FileRole::plain: return File::plain;
    case FileRole::crypted: return File::crypted;
    case FileRole::key: return File::key;
    // A mode's failures concern its plain, crypted or key file only.
    case FileRole::none:
    // Named rather than left to a default, so that a new FileRole shows up here as an unhandled
    // case.
    case FileRole::parameter:
        break;
    }
    return File::plain;  // not reached
}

// The error number and file are set together and only when the mode gave a cause; otherwise both
// keep their defaults, so error_file means something only beside an error number. The mode's
// header_stored_name is not passed on.
Result public_result(const ModeOutcome& outcome)
{
    Result result{public_outcome(outcome.outcome)};
    result.stored_name = outcome.stored_name;
    result.key_length_needed = outcome.key_length_needed;
    if (outcome.cause) {
        result.error_number = outcome.cause->number;
        result.error_file = public_file(outcome.cause->file);
    }
    return result;
}

// The core's events, passed on to the caller's (none: told to no one).
class PassedOn final : public RunEvents {
public:
    // The modes take a RunEvents by reference and so need an object even when the caller gave no
    // handler; a null `events` is therefore taken here and tested in each method.
    explicit PassedOn(Events* events) : events_(events) {}

    void notice(::Notice notice) override
    {
        if (events_ == nullptr) {
            return;
        }
        switch (notice) {
        case ::Notice::length_raised: events_->notice(Events::Notice::length_raised); break;
        case ::Notice::working: events_->notice(Events::Notice::working); break;
        case ::Notice::crc_file_not_opened: events_->notice(Events::Notice::crc_file_not_opened); break;
        }
    }
    void work_begins(std::optional<std::uint64_t> total) override
    {
        if (events_ != nullptr) {
            events_->work_begins(total);
        }
    }
    void advance(std::uint64_t bytes) override
    {
        if (events_ != nullptr) {
            events_->advance(bytes);
        }
    }
    void work_ends() override
    {
        if (events_ != nullptr) {
            events_->work_ends();
        }
    }

private:
    // Not owned, and may be null. Each public call makes its PassedOn on the stack, so the
    // caller's handler has to last only as long as that call.
    Events* events_;
};

// Whether `path` names what the system would be given: no zero byte cuts
// it short, and it fits the longest path the programs take.
bool usable_path(const std::string& path)
{
    // An empty path passes: decrypt_file needs that, as an empty plain path asks for the stored
    // name. The size limit also bounds the copy into a PlainPath there.
    return path.size() <= PATH_MOST_BYTES && path.find('\0') == std::string::npos;
}

}  // namespace

HeaderResult read_header(const std::string& crypted_path, const std::string& key_path)
{
    if (!usable_path(crypted_path) || !usable_path(key_path)) {
        return {Outcome::path_not_usable};
    }
    const HeaderReading reading = read_crypted_header(crypted_path.c_str(), key_path.c_str());
    // Only `read` goes on to fill a header; each other case returns at once with its public
    // outcome and no header.
    switch (reading.outcome) {
    case HeaderReadOutcome::read: break;
    case HeaderReadOutcome::crypted_not_opened: return {Outcome::crypted_file_not_opened};
    case HeaderReadOutcome::crypted_not_read: return {Outcome::crypted_file_not_read};
    case HeaderReadOutcome::key_not_opened: return {Outcome::key_file_not_opened};
    case HeaderReadOutcome::key_not_read: return {Outcome::key_file_not_read};
    case HeaderReadOutcome::wrong_key_or_damaged: return {Outcome::wrong_key_or_damaged};
    }
    HeaderResult result{Outcome::header_read};
    // The header comes into being only here, so a HeaderResult holds one exactly when its outcome
    // is header_read.
    Header& header = result.header.emplace();
    header.stored_name = stored_name_of(reading.header);
    header.mix_offset = reading.header.mix_offset;
    header.wheel_offset = reading.header.wheel_offset;
    header.plain_crc = reading.header.plain_crc;
    // The body starts right behind the header, whose length grows with the stored name: 25 bytes
    // and a name of 16 give an offset of 41.
    header.body_offset = static_cast<std::uint32_t>(header_length(reading.header));
    header.body_length = reading.body_length;
    // Reported, not enforced: HeaderReadOutcome has no case for a key file too short for the body,
    // so a caller who wants to know must compare this with the key file's length.
    header.key_length_needed = reading.key_length_needed;
    return result;
}

bool Result::succeeded() const noexcept
{
    // A wrong CRC-32 counts as no success, even where decrypted_crc_wrong leaves a plain file
    // written; a caller who needs to tell these apart must look at the outcome.
    return outcome == Outcome::key_file_created || outcome == Outcome::file_encrypted ||
           outcome == Outcome::decrypted;
}

Result make_key_file(std::string& authentication, const std::string& key_path, std::uint32_t length,
                     Events* events)
{
    // The text, ended by a zero byte, where the core takes and wipes it.
    std::array<char, AUTHENTICATION_MAX_LENGTH + 1> text{};
    // Made before anything is copied into `text`, so every return below wipes the copy.
    const WipedOnExit text_wiped(text);
    // Worked out before the wipe, which leaves no text to judge. With a limit of 255, a text of
    // 255 characters still leaves the last byte of `text` zero, and one of 256 is refused. An
    // empty text passes here; the mode refuses it as authentication_missing.
    const bool usable =
        authentication.size() <= AUTHENTICATION_MAX_LENGTH && authentication.find('\0') == std::string::npos;
    if (usable) {
        std::copy(authentication.begin(), authentication.end(), text.begin());
    }
    // Must come before clear(), after which size() is 0 and nothing would be wiped. Both refusals
    // below come later still, so the caller's text is gone whatever the outcome.
    secure_wipe(authentication.data(), authentication.size());
    authentication.clear();
    if (!usable) {
        return {Outcome::authentication_not_usable};
    }
    if (!usable_path(key_path)) {
        return {Outcome::path_not_usable};
    }
    PassedOn passed_on(events);
    return public_result(::make_key_file(text, key_path.c_str(), length, passed_on));
}

Result encrypt_file(const std::string& plain_path, const std::string& crypted_path, const std::string& key_path,
                    Events* events)
{
    // All three paths are checked before the mode runs, so a bad one is refused with no file
    // opened or made.
    if (!usable_path(plain_path) || !usable_path(crypted_path) || !usable_path(key_path)) {
        return {Outcome::path_not_usable};
    }
    PassedOn passed_on(events);
    // The leading :: picks the core's function over this one of the same name. The C strings
    // belong to the caller's paths, which outlast the call.
    return public_result(::encrypt_file(plain_path.c_str(), crypted_path.c_str(), key_path.c_str(), passed_on));
}

Result decrypt_file(const std::string& crypted_path, const std::string& key_path, const std::string& plain_path,
                    Events* events)
{
    if (!usable_path(plain_path) || !usable_path(crypted_path) || !usable_path(key_path)) {
        return {Outcome::path_not_usable};
    }
    PlainPath plain{};
    // Copies no ending zero byte; the path ends at the zeros that {} put in `plain`, so
    // usable_path's limit must stay below the size of a PlainPath. An empty plain_path copies
    // nothing, and the mode then takes the name from the header. The caller learns that name from
    // the result's stored_name, not from this local copy.
    std::copy(plain_path.begin(), plain_path.end(), plain.begin());
    PassedOn passed_on(events);
    return public_result(::decrypt_file(crypted_path.c_str(), key_path.c_str(), plain, passed_on));
}

}  // namespace orvan
