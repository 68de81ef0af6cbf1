#include "fileops/encrypt_file.h"

#include <ctime>
#include <span>
#include <string_view>

#include "cipher/key_material.h"
#include "fileops/base_name.h"
#include "fileops/crypted_header.h"
#include "fileops/file_crc32.h"
#include "fileops/key_material_file.h"
#include "fileops/keystream_combine.h"
#include "fileops/offset_generator.h"

namespace {

bool names_file(const char* path, const std::optional<FileIdentity>& file)
{
    const auto identity = identity_of(path);
    return identity && file && *identity == *file;
}

}  // namespace

void encrypt_file(const char* plain_path, const char* crypted_path, const char* key_path,
                  const Console& console, const FileLayer& files,
                  const std::optional<FileIdentity>& parameter_file)
{
    const std::string_view name = base_name(plain_path);
    if (name.size() > STORED_NAME_MAX) {
        say(console, Message::stored_name_too_long);
        return;
    }

    // The plain file is read twice, for its CRC-32 by name and for the body;
    // only a regular file gives the same bytes both times (a FIFO would give
    // its bytes to the first read alone, or wait for a second writer).
    auto plain = InputFile::open(files, plain_path);
    if (!plain || !plain->regular_size()) {
        say(console, Message::plain_file_not_opened);
        return;
    }
    // Writing the crypted file over the plain file, the key file or the
    // parameter file would destroy what the run is made from.
    if (names_file(crypted_path, plain->identity()) ||
        names_file(crypted_path, identity_of(key_path)) || names_file(crypted_path, parameter_file)) {
        say(console, Message::same_file);
        return;
    }

    // Until commit() the crypted path keeps what it held, so every failure
    // below leaves it as it was.
    auto crypted = OutputFile::create(files, crypted_path);
    if (!crypted) {
        say(console, Message::crypted_file_not_opened);
        return;
    }
    auto key = InputFile::open(files, key_path);
    if (!key) {
        say(console, Message::key_file_not_opened);
        return;
    }
    const auto key_length = key_file_length(*key);
    if (!key_length) {
        say(console, Message::key_file_not_read);
        return;
    }
    if (*key_length < WHEEL_BLOCK_SIZE) {
        say(console, Message::key_file_short_encrypt);
        return;
    }
    say(console, Message::please_wait);

    const BodyOffsets offsets = draw_body_offsets(local_clock_seconds(std::time(nullptr)), *key_length);
    const CryptedHeader header = make_header(offsets.mix_offset, offsets.wheel_offset, name,
                                             file_crc32(plain_path, console, files));
    HeaderBytes header_bytes{};
    const std::span<std::uint8_t> header_span(header_bytes.data(), encode_header(header, header_bytes));

    if (!load_key_material(*key, 0, 0)) {
        say(console, Message::key_file_not_read);
        return;
    }
    combine_with_keystream(header_span);
    const bool header_written = crypted->write(header_span);

    if (!load_key_material(*key, offsets.mix_offset, offsets.wheel_offset)) {
        say(console, Message::key_file_not_read);
        return;
    }
    const StreamOutcome body =
        header_written ? combine_stream(*plain, *crypted) : StreamOutcome::write_failed;
    if (body == StreamOutcome::read_failed) {
        say(console, Message::plain_file_not_read);
        return;
    }
    if (body == StreamOutcome::write_failed || !crypted->commit()) {
        say(console, Message::crypted_file_not_written);
        return;
    }
    say(console, Message::file_encrypted);
}
