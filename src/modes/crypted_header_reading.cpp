/*
 * Opens both files, makes a cipher from the key file, decrypts the first window of the crypted
 * file in memory and decodes the header from it. A step that fails returns at once with its own
 * outcome, and the other fields count only when the outcome is read.
 */
#include "modes/crypted_header_reading.h"

#include <algorithm>
#include <array>
#include <span>

#include "cipher/key_material.h"
#include "modes/key_material_file.h"

HeaderReading read_crypted_header(const char* crypted_path, const char* key_path, const FileLayer& files)
{
    HeaderReading reading;
    auto crypted = InputFile::open(files, crypted_path);
    if (!crypted) {
        reading.outcome = HeaderReadOutcome::crypted_not_opened;
        return reading;
    }
    auto key = InputFile::open(files, key_path, InputFile::Accept::by_position);
    if (!key) {
        reading.outcome = HeaderReadOutcome::key_not_opened;
        return reading;
    }
    // The length now is the one the key material is read to.
    const auto key_length = key_file_length(*key);
    if (!key_length) {
        reading.outcome = HeaderReadOutcome::key_not_read;
        return reading;
    }
    // Both offsets are 0 because those for the body stand in the header, which is still encrypted
    // here.
    Result<Cipher> header_cipher = load_cipher(*key, *key_length, 0, 0);
    if (!header_cipher) {
        reading.outcome = HeaderReadOutcome::key_not_read;
        return reading;
    }
    std::array<std::uint8_t, HEADER_WINDOW_LENGTH> window_bytes;
    const Result<std::size_t> window_length = crypted->read(window_bytes);
    if (!window_length) {
        reading.outcome = HeaderReadOutcome::crypted_not_read;
        return reading;
    }
    // A short file fills only part of the array; the rest is uninitialised and must stay outside
    // the window.
    const std::span<std::uint8_t> window(window_bytes.data(), *window_length);
    header_cipher->xor_bytes(window);
    // This check has to precede decoding, since the sums below rely on fields made of digits.
    if (!header_is_well_formed(window)) {
        reading.outcome = HeaderReadOutcome::wrong_key_or_damaged;
        return reading;
    }
    reading.header = decode_header(window);
    reading.key_length = *key_length;
    // Offsets have at most eight digits, so neither sum can overflow.
    reading.key_length_needed = std::max(reading.header.mix_offset + std::uint32_t{MIX_BLOCK_SIZE},
                                         reading.header.wheel_offset + std::uint32_t{WHEEL_BLOCK_SIZE});
    if (const auto size = crypted->regular_size()) {
        // A file of 1000 bytes with a 60-byte header has a body of 940; the min keeps a size below
        // the header's length from wrapping around and gives 0.
        reading.body_length = *size - std::min<std::uint64_t>(*size, header_length(reading.header));
    }
    reading.outcome = HeaderReadOutcome::read;
    return reading;
}
