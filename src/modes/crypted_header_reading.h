// A crypted file's header read with its key file, without the body being
// decrypted: what a crypted file holds, shown before anything is written.
#pragma once

#include <cstdint>
#include <optional>

#include "format/crypted_header.h"
#include "system/file_layer.h"

enum class HeaderReadOutcome {
    read,                  // `header` holds the file's header
    crypted_not_opened,    // the crypted file cannot be opened for reading
    crypted_not_read,      // a read of the crypted file failed
    key_not_opened,        // the key file cannot be opened, or cannot be read by position
    key_not_read,          // a read of the key file failed
    wrong_key_or_damaged,  // the header is not one an encryption writes
};

struct HeaderReading {
    HeaderReadOutcome outcome = HeaderReadOutcome::crypted_not_opened;
    CryptedHeader header;                      // when read
    std::optional<std::uint64_t> body_length;  // when read from a regular crypted file
    std::uint32_t key_length = 0;              // the key file's length (key_file_length), when read
    std::uint32_t key_length_needed = 0;       // the shortest key file the body can be decrypted with
};

// Decrypts the header of the crypted file at `crypted_path` with the header
// key material of the key file at `key_path` and checks it as decryption
// does (header_is_well_formed). Only reads both files, the crypted one up to
// the end of its header window. The header's cipher is wiped before it
// returns; calls on several threads at once do not meet.
HeaderReading read_crypted_header(const char* crypted_path, const char* key_path,
                                  const FileLayer& files = system_file_layer());
