#include "modes/make_key_file.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "cipher/cipher.h"
#include "cipher/key_material.h"
#include "format/expand_authentication.h"
#include "modes/mode_failure.h"
#include "system/secret_memory.h"

ModeOutcome make_key_file(std::span<char> authentication, const char* key_path, std::uint32_t length,
                          RunEvents& events, const FileLayer& files,
                          const std::optional<FileIdentity>& parameter_file)
{
    if (authentication.empty() || authentication[0] == '\0') {
        return {Outcome::authentication_missing};
    }
    if (length < KEY_FILE_MIN_LENGTH) {
        events.notice(Notice::length_raised);
        length = KEY_FILE_MIN_LENGTH;
    }
    // The parameter file holds the authentication the key file is made from.
    if (names_one_of(key_path, {parameter_file})) {
        return {Outcome::same_file};
    }
    // Key material: a new key file is readable by its owner alone.
    Result<OutputFile> key_file = OutputFile::create(files, key_path, NewFileMode::private_key,
                                                     OutputFile::IfTargetExists::replace, FileRole::key);
    if (!key_file) {
        return file_failure(Outcome::key_file_not_opened, key_file.error());
    }
    events.notice(Notice::working);

    // M3 to M9 of docs/format.md. The same two buffers go through all three
    // ciphers: each one is built from what the step before left in them.
    MixBlock mix{};
    WheelBlock wheel{};
    const WipedOnExit mix_wiped(mix);
    const WipedOnExit wheel_wiped(wheel);
    {
        Cipher first(mix, wheel);
        expand_authentication(authentication.data(), mix, first);
    }
    {
        Cipher second(mix, wheel);
        expand_authentication(authentication.data(), wheel, second);
    }
    secure_wipe(authentication.data(), authentication.size());  // the two blocks hold all it gives
    Cipher cipher(mix, wheel);

    std::array<std::uint8_t, 1 << 16> chunk;
    const WipedOnExit chunk_wiped(chunk);
    WorkInProgress work(events, length);
    for (std::uint32_t left = length; left > 0;) {
        const std::uint32_t count = std::min<std::uint32_t>(left, chunk.size());
        cipher.next_bytes(std::span(chunk.data(), count));
        if (!key_file->write(std::span(chunk.data(), count))) {
            break;  // the file is lost already; commit() reports it
        }
        work.advance(count);
        left -= count;
    }
    work.finish();
    if (const Result<void> committed = key_file->commit(); !committed) {
        return file_failure(Outcome::key_file_not_written, committed.error());
    }
    return {Outcome::key_file_created};
}
