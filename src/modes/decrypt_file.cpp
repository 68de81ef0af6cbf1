#include "modes/decrypt_file.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "cipher/key_material.h"
#include "format/base_name.h"
#include "format/crypted_header.h"
#include "format/file_crc32.h"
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
                         const std::optional<FileIdentity>& parameter_file)
{
    // Only read, and once from start to end, so a crypted file on a
    // read-only medium, of mode 0444 or of another owner decrypts as well,
    // and so does a pipe or a FIFO (whose open waits for its writer).
    auto crypted = InputFile::open(files, crypted_path);
    if (!crypted) {
        return open_failure(Outcome::crypted_file_not_opened, FileRole::crypted);
    }
    auto key = InputFile::open(files, key_path, InputFile::Accept::by_position);
    if (!key) {
        return open_failure(Outcome::key_file_not_opened, FileRole::key);
    }
    // The header's key material makes a cipher of its own, wiped once the
    // header is decrypted.
    std::optional<Cipher> header_cipher = load_cipher(*key, 0, 0);
    if (!header_cipher) {
        return file_failure(Outcome::key_file_not_read, FileRole::key, key->error());
    }

    // The header is decrypted in memory; the crypted file is never written.
    std::array<std::uint8_t, HEADER_WINDOW_LENGTH> window_bytes;
    const std::size_t window_length = crypted->read(window_bytes);
    if (crypted->failed()) {
        return file_failure(Outcome::crypted_file_not_read, FileRole::crypted, crypted->error());
    }
    // The window's bytes past the header are the body's first, as read: a
    // crypted file that is a pipe cannot go back to them.
    const std::array<std::uint8_t, HEADER_WINDOW_LENGTH> read_bytes = window_bytes;
    const std::span<std::uint8_t> window(window_bytes.data(), window_length);
    header_cipher->xor_bytes(window);
    header_cipher.reset();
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
    const auto failure = [&](Outcome what, FileRole file, int error) {
        return named(file_failure(what, file, error));
    };
    if (name_from_header) {
        take_stored_name(base_name(stored_name), plain_path);
    }

    const auto key_length = key_file_length(*key);
    if (!key_length) {
        return failure(Outcome::key_file_not_read, FileRole::key, key->error());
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
    // never decides which file of the folder is replaced. Only -f does.
    if (name_from_header && name_exists(plain_path.data())) {
        return outcome(Outcome::plain_file_exists);
    }
    // Should anything get the stored name meanwhile (another user of a
    // shared folder may put a link there), it stays too: no link is
    // followed, the output is a new file of the current folder, and the
    // loser of that race is told that the name exists.
    auto plain = OutputFile::create(files, plain_path.data(), NewFileMode::shared,
                                    name_from_header ? OutputFile::IfTargetExists::fail
                                                     : OutputFile::IfTargetExists::replace);
    const int not_created = errno;
    if (!plain && name_from_header && name_exists(plain_path.data())) {
        return outcome(Outcome::plain_file_exists);
    }
    if (!plain) {
        return failure(Outcome::plain_file_not_opened, FileRole::plain, not_created);
    }
    events.notice(Notice::working);

    std::optional<Cipher> body_cipher = load_cipher(*key, header.mix_offset, header.wheel_offset);
    if (!body_cipher) {
        return failure(Outcome::key_file_not_read, FileRole::key, key->error());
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
    const StreamOutcome body = combine_stream(*body_cipher, *crypted, *plain, nullptr, &crc, body_read, &work);
    work.finish();
    if (body == StreamOutcome::read_failed) {
        return failure(Outcome::crypted_file_not_read, FileRole::crypted, crypted->error());
    }
    if (body == StreamOutcome::write_failed) {
        return failure(Outcome::plain_file_not_written, FileRole::plain, plain->error());
    }
    const bool verified = ~crc == header.plain_crc;
    // Garbage never replaces a file that was there; into a new name it
    // stays, so that what is left of a damaged file can be looked at.
    if (!verified && plain->replaces_a_file()) {
        return outcome(Outcome::decrypted_crc_wrong_kept);
    }
    if (!plain->commit()) {
        if (plain->target_taken()) {
            return outcome(Outcome::plain_file_exists);
        }
        return failure(Outcome::plain_file_not_written, FileRole::plain, plain->error());
    }
    return outcome(verified ? Outcome::decrypted : Outcome::decrypted_crc_wrong);
}
