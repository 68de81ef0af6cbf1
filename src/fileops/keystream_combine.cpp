/*
 * Passes an input file through the keystream into an output file, 64 KiB at a time, with an
 * optional checksum of the bytes on either side. The bytes change in place, so the input checksum
 * has to come first. Committing the output is left to the caller.
 */
#include "fileops/keystream_combine.h"

#include <array>

#include "cipher/keystream.h"
#include "fileops/file_crc32.h"

void combine_with_keystream(std::span<std::uint8_t> bytes)
{
    cipher_xor_bytes(bytes);
}

StreamOutcome combine_stream(InputFile& from, OutputFile& to, std::uint32_t* input_crc,
                             std::uint32_t* output_crc)
{
    std::array<std::uint8_t, 1 << 16> buffer;
    if (to.failed()) {
        return StreamOutcome::write_failed;
    }
    for (;;) {
        const std::size_t got = from.read(buffer);
        const std::span<std::uint8_t> bytes(buffer.data(), got);
        if (input_crc != nullptr) {
            *input_crc = crc32_update(*input_crc, bytes);
        }
        combine_with_keystream(bytes);
        if (output_crc != nullptr) {
            *output_crc = crc32_update(*output_crc, bytes);
        }
        if (!to.write(bytes)) {
            return StreamOutcome::write_failed;
        }
        // An input of exactly 65536 bytes takes a second round with got 0. Bytes read before a
        // failure have already been written by now.
        if (got < buffer.size()) {
            return from.failed() ? StreamOutcome::read_failed : StreamOutcome::complete;
        }
    }
}
