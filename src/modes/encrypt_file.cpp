#include "modes/encrypt_file.h"

#include <span>
#include <string_view>

#include "cipher/key_material.h"
#include "format/base_name.h"
#include "format/crypted_header.h"
#include "format/file_crc32.h"
#include "format/offset_generator.h"
#include "modes/input_unchanged.h"
#include "modes/key_material_file.h"
#include "modes/keystream_combine.h"
#include "modes/mode_failure.h"

namespace {

// The header for the plain file's CRC-32 `plain_crc`, encrypted with the
// header's cipher.
std::span<const std::uint8_t> encrypted_header(Cipher& header_cipher, const BodyOffsets& offsets,
                                               std::string_view name, std::uint32_t plain_crc, HeaderBytes& bytes)
{
    const CryptedHeader header = make_header(offsets.mix_offset, offsets.wheel_offset, name, plain_crc);
    const std::span<std::uint8_t> header_span(bytes.data(), encode_header(header, bytes));
    header_cipher.xor_bytes(header_span);
    return header_span;
}

}  // namespace

ModeOutcome encrypt_file(const char* plain_path, const char* crypted_path, const char* key_path,
                         RunEvents& events, const FileLayer& files,
                         const std::optional<FileIdentity>& parameter_file, const RandomSource& random)
{
    const std::string_view name = base_name(plain_path);
    if (name.size() > STORED_NAME_MAX) {
        return {Outcome::stored_name_too_long};
    }

    Result<InputFile> plain = InputFile::open(files, plain_path, InputFile::Accept::any_file, FileRole::plain);
    if (!plain) {
        return file_failure(Outcome::plain_file_not_opened, plain.error());
    }
    // What the crypted file is made of must be one version of the plain
    // file: it is checked against this when the body is done.
    const std::optional<InputFile::Version> plain_at_start = plain->version();
    // Writing the crypted file over the plain file, the key file or the
    // parameter file would destroy what the run is made from.
    if (names_one_of(crypted_path, {plain->identity(), identity_of(key_path), parameter_file})) {
        return {Outcome::same_file};
    }

    // Until commit() the crypted path keeps what it held, so every failure
    // below leaves it as it was.
    Result<OutputFile> crypted = OutputFile::create(files, crypted_path, NewFileMode::shared,
                                                    OutputFile::IfTargetExists::replace, FileRole::crypted);
    if (!crypted) {
        return file_failure(Outcome::crypted_file_not_opened, crypted.error());
    }
    // A crypted file that cannot go back to its start (a pipe, a device, a
    // descriptor opened for appending) needs its header, CRC-32 included,
    // before the body: the plain file is read twice then, by name for the
    // CRC-32 and for the body, which only a regular file survives (a FIFO
    // gives its bytes to the first read alone). Any other crypted file gets
    // its header last, and the plain file is read once.
    const bool header_first = !crypted->can_overwrite_start();
    if (header_first && !plain->regular_size()) {
        return {Outcome::plain_file_not_opened};  // no system error: it is no regular file
    }
    Result<InputFile> key = InputFile::open(files, key_path, InputFile::Accept::by_position, FileRole::key);
    if (!key) {
        return file_failure(Outcome::key_file_not_opened, key.error());
    }
    const std::optional<InputFile::Version> key_at_start = key->version();
    const Result<std::uint32_t> key_length = key_file_length(*key);
    if (!key_length) {
        return file_failure(Outcome::key_file_not_read, key_length.error());
    }
    if (*key_length < WHEEL_BLOCK_SIZE) {
        return {Outcome::key_file_short_encrypt};
    }
    // Offsets that are not fresh random numbers could repeat those of
    // another file and so its keystream: without them nothing is written.
    const auto drawn = draw_body_offsets(random, *key_length);
    if (!drawn) {
        return {Outcome::random_numbers_not_drawn};
    }
    const BodyOffsets offsets = *drawn;
    // Both ciphers are built now, from key material read once, before the
    // first byte of the body: a key file cut, replaced or rewritten later
    // changes nothing, and one that changed while it was read ends the run.
    Result<Cipher> header_cipher = load_cipher(*key, *key_length, 0, 0);
    if (!header_cipher) {
        return key_read_failure(header_cipher.error());
    }
    Result<Cipher> body_cipher = load_cipher(*key, *key_length, offsets.mix_offset, offsets.wheel_offset);
    if (!body_cipher) {
        return key_read_failure(body_cipher.error());
    }
    if (!input_unchanged(*key, key_at_start)) {
        return {Outcome::key_file_changed};
    }
    events.notice(Notice::working);

    HeaderBytes header_bytes{};
    // The header and the body have key material, ciphers and keystreams of
    // their own, so either can be encrypted first.
    std::uint32_t plain_crc = CRC32_START;
    std::uint64_t crc_pass = 0;
    Result<void> header_written;
    if (header_first) {
        // A plain file that cannot be read by name a second time gets the
        // CRC-32 1 in the header, after the message; its body's read then
        // fails as well and ends the run.
        const Result<std::uint32_t> crc = file_crc32(plain_path, files, FileRole::plain, &crc_pass);
        if (!crc) {
            events.notice(Notice::crc_file_not_opened);
            crc_pass = plain_at_start ? plain_at_start->size : 0;
        }
        header_written = crypted->write(encrypted_header(*header_cipher, offsets, name, crc ? *crc : 1, header_bytes));
    } else {
        // Room for the header, which is written over it once the body's
        // CRC-32 is known.
        header_written = crypted->write(std::span(header_bytes.data(), HEADER_FIXED_LENGTH + name.size()));
    }

    WorkInProgress work(events, plain->regular_size());
    const Result<void> body =
        header_written ? combine_stream(*body_cipher, *plain, *crypted, header_first ? nullptr : &plain_crc, nullptr, {},
                                        &work)
                       : header_written;
    work.finish();
    if (!body && body.error().file == FileRole::plain) {
        return file_failure(Outcome::plain_file_not_read, body.error());
    }
    // Into a pipe the CRC-32 came from a pass of its own, before the body.
    if (body && !(header_first ? input_unchanged(*plain, plain_at_start, {crc_pass, plain->delivered()})
                               : input_unchanged(*plain, plain_at_start, {plain->delivered()}))) {
        return {Outcome::plain_file_changed};
    }
    Result<void> complete = body;
    if (complete && !header_first) {
        complete = crypted->overwrite_start(encrypted_header(*header_cipher, offsets, name, ~plain_crc, header_bytes));
    }
    if (complete) {
        complete = crypted->commit();
    }
    if (!complete) {
        return file_failure(Outcome::crypted_file_not_written, complete.error());
    }
    return {Outcome::file_encrypted};
}
