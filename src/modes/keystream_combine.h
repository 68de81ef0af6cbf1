// Encrypting and decrypting a stream with a cipher's running keystream, from
// one file into another.
#pragma once

#include <cstdint>
#include <span>

#include "cipher/cipher.h"
#include "modes/run_events.h"
#include "system/file_layer.h"

// Reads `from` from where it stands to its end, combines every byte with the
// next keystream byte of `cipher` and appends it to `to`; `read_before` (at
// most a chunk of 64 KiB), bytes already read from `from`, comes first, so
// that a file that can be read only once (a pipe) need not go back. Stops at
// the first failed read or write and fails with it (the role of its file
// tells which of the two it was); a write that failed before the call fails
// the first write of it.
// With `input_crc`, carries that CRC-32 register over the bytes read; with
// `output_crc`, over the bytes written. The reads, the writes and the CRC-32s
// run on a second thread, one call at a time, while this one combines: the
// files, their FileLayer and the registers must not be used elsewhere until
// the call returns. With `work`, each chunk combined counts there.
Result<void> combine_stream(Cipher& cipher, InputFile& from, OutputFile& to, std::uint32_t* input_crc = nullptr,
                            std::uint32_t* output_crc = nullptr, std::span<const std::uint8_t> read_before = {},
                            WorkInProgress* work = nullptr);
