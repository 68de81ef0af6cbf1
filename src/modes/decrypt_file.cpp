#include "modes/decrypt_file.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "cipher/key_material.h"
#include "format/base_name.h"
#include "format/crypted_header.h"
#include "format/file_crc32.h"
#include "modes/input_unchanged.h"
#include "modes/key_material_file.h"
#include "modes/keystream_combine.h"
#include "modes/mode_failure.h"

namespace {

// Puts the last part of the stored name into the driver's empty field.
void take_stored_name(std::string_view part, PlainPath& plain_path)
{
    const std::size_t length = std::min(part.size(), plain_path.size() - 1);
    std::copy_n(part.begin(), length, plain_path.begin());
    plain_path[length] = '\0';
}

}  // namespace

ModeOutcome decrypt_file(const char* crypted_path, const char* key_path, PlainPath& plain_path,
                         RunEvents& events, const FileLayer& files,
                         const std::optional<FileIdentity>& parameter_file, OutputFile::IfTargetExists given_path)
{
    // Only read, and once from start to end, so a crypted file on a
    // read-only medium, of mode 0444 or of another owner decrypts as well,
    // and so does a pipe or a FIFO (whose open waits for its writer).
    Result<InputFile> crypted =
        InputFile::open(files, crypted_path, InputFile::Accept::any_file, FileRole::crypted);
    if (!crypted) {
        return file_failure(Outcome::crypted_file_not_opened, crypted.error());
    }
    const std::optional<InputFile::Version> crypted_at_start = crypted->version();
    Result<InputFile> key = InputFile::open(files, key_path, InputFile::Accept::by_position, FileRole::key);
    if (!key) {
        return file_failure(Outcome::key_file_not_opened, key.error());
    }
    const std::optional<InputFile::Version> key_at_start = key->version();
    // The length the key file has now is the one it keeps for the run: bytes
    // it promised and does not give are no key material.
    const Result<std::uint32_t> key_length = key_file_length(*key);
    if (!key_length) {
        return file_failure(Outcome::key_file_not_read, key_length.error());
    }

    // The header is decrypted in memory; the crypted file is never written.
    std::array<std::uint8_t, HEADER_WINDOW_LENGTH> window_bytes;
    std::array<std::uint8_t, HEADER_WINDOW_LENGTH> read_bytes;
    std::size_t window_length = 0;
    {
        // The header's key material makes a cipher of its own, wiped once
        // the header is decrypted.
        Result<Cipher> header_cipher = load_cipher(*key, *key_length, 0, 0);
        if (!header_cipher) {
            return key_read_failure(header_cipher.error());
        }
        const Result<std::size_t> read = crypted->read(window_bytes);
        if (!read) {
            return file_failure(Outcome::crypted_file_not_read, read.error());
        }
        window_length = *read;
        // The window's bytes past the header are the body's first, as read: a
        // crypted file that is a pipe cannot go back to them.
        read_bytes = window_bytes;
        header_cipher->xor_bytes(std::span(window_bytes.data(), window_length));
    }
    const std::span<std::uint8_t> window(window_bytes.data(), window_length);
    // Every writer fills the fields with digits alone: noise there means a
    // wrong key file, or a file cut or damaged in its header, and nothing
    // may be made from it.
    if (!header_is_well_formed(window)) {
        return {Outcome::wrong_key_or_damaged};
    }
    const CryptedHeader header = decode_header(window);
    const bool name_from_header = plain_path[0] == '\0';
    const std::string_view stored_name = stored_name_of(header);
    // Every outcome from here on tells the stored name, and says so too when
    // it names the plain file.
    const auto named = [&](ModeOutcome result) {
        if (name_from_header) {
            result.stored_name.emplace(stored_name);
        }
        result.header_stored_name.emplace(stored_name);
        return result;
    };
    const auto outcome = [&](Outcome what) { return named(ModeOutcome{what}); };
    const auto failure = [&](Outcome what, const SystemError& error) { return named(file_failure(what, error)); };
    if (name_from_header) {
        take_stored_name(base_name(stored_name), plain_path);
    }

    const std::uint32_t required =
        std::max(header.mix_offset + std::uint32_t{MIX_BLOCK_SIZE},
                 header.wheel_offset + std::uint32_t{WHEEL_BLOCK_SIZE});
    if (*key_length < required) {
        ModeOutcome short_key = outcome(Outcome::key_file_short_decrypt);
        short_key.key_length_needed = required;
        return short_key;
    }

    // The echo showed no plain file: a name that cannot be used is shown,
    // so that the user can give one with -f.
    if (name_from_header && !usable_plain_name(base_name(stored_name))) {
        return outcome(Outcome::plain_file_not_opened);
    }
    // Writing the plain file over the crypted file, the key file or the
    // parameter file would destroy what the run is made from.
    if (names_one_of(plain_path.data(), {crypted->identity(), key->identity(), parameter_file})) {
        return outcome(Outcome::same_file);
    }
    // Whoever made the crypted file chose the stored name (with the key file
    // or, as the CRC-32 is no seal, by changing a known crypted file): it
    // never decides which file of the folder is replaced. Only -f does, and
    // a caller that asks to keep what has the given name.
    const bool keep_existing = name_from_header || given_path == OutputFile::IfTargetExists::fail;
    if (keep_existing && name_exists(plain_path.data())) {
        return outcome(Outcome::plain_file_exists);
    }
    // Should anything get the stored name meanwhile (another user of a
    // shared folder may put a link there), it stays too: no link is
    // followed, the output is a new file of the current folder, and the
    // loser of that race is told that the name exists.
    Result<OutputFile> plain =
        OutputFile::create(files, plain_path.data(), NewFileMode::shared,
                           keep_existing ? OutputFile::IfTargetExists::fail : OutputFile::IfTargetExists::replace,
                           FileRole::plain);
    if (!plain && keep_existing && name_exists(plain_path.data())) {
        return outcome(Outcome::plain_file_exists);
    }
    if (!plain) {
        return failure(Outcome::plain_file_not_opened, plain.error());
    }
    events.notice(Notice::working);

    Result<Cipher> body_cipher = load_cipher(*key, *key_length, header.mix_offset, header.wheel_offset);
    if (!body_cipher) {
        return named(key_read_failure(body_cipher.error()));
    }
    if (!input_unchanged(*key, key_at_start)) {
        return outcome(Outcome::key_file_changed);
    }
    // The CRC-32 is taken from the bytes as they are written, so the check
    // is decided before the plain file takes its place. A well-formed header
    // lies within the window.
    std::uint32_t crc = CRC32_START;
    const std::span<const std::uint8_t> body_read(read_bytes.data() + header_length(header),
                                                  window_length - header_length(header));
    // A pipe's length is not known beforehand.
    std::optional<std::uint64_t> body_length = crypted->regular_size();
    if (body_length) {
        body_length = *body_length - std::min<std::uint64_t>(*body_length, header_length(header));
    }
    WorkInProgress work(events, body_length);
    const Result<void> body = combine_stream(*body_cipher, *crypted, *plain, nullptr, &crc, body_read, &work);
    work.finish();
    if (!body) {
        return failure(body.error().file == FileRole::crypted ? Outcome::crypted_file_not_read
                                                              : Outcome::plain_file_not_written,
                       body.error());
    }
    if (!input_unchanged(*crypted, crypted_at_start, {crypted->delivered()})) {
        return outcome(Outcome::crypted_file_changed);
    }
    const bool verified = ~crc == header.plain_crc;
    // Garbage never replaces a file that was there; into a new name it
    // stays, so that what is left of a damaged file can be looked at.
    if (!verified && plain->replaces_a_file()) {
        return outcome(Outcome::decrypted_crc_wrong_kept);
    }
    if (const Result<void> committed = plain->commit(); !committed) {
        // With a stored name, EEXIST is a name that something took meanwhile.
        if (name_from_header && committed.error().number == EEXIST) {
            return outcome(Outcome::plain_file_exists);
        }
        return failure(Outcome::plain_file_not_written, committed.error());
    }
    return outcome(verified ? Outcome::decrypted : Outcome::decrypted_crc_wrong);
}
