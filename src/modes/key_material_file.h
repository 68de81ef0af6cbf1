// Key material from an open key file, as encryption and decryption take it.
#pragma once

#include <cstdint>
#include <span>

#include "cipher/cipher.h"
#include "system/file_layer.h"
#include "system/result.h"

// The key file's length in bytes: the size of a regular file, else the bytes
// that reading it from its start yields; counts beyond 32 bits stay at
// 0xFFFFFFFF. Fails when the file cannot be read. Leaves the file at no
// particular position.
Result<std::uint32_t> key_file_length(InputFile& key);

// Fills `block` with the key file's bytes from `position` on, read straight
// into it. `length` is the key file's length when the run began: bytes from
// there on read as 0xFF, whatever the file holds now. Fails when a read
// fails, and when the file ends before `length` (it was cut or rewritten
// meanwhile; the failure's error number is 0 then): a block is never padded
// where the key file promised bytes.
Result<void> read_key_block(InputFile& key, std::uint32_t length, std::uint32_t position,
                            std::span<std::uint8_t> block);

// Reads the mix block at `mix_position` and the wheel block at
// `wheel_position`, each by its own seek, as read_key_block does with the
// key file's `length`, and builds a cipher from them; fails as
// read_key_block does. The two blocks are wiped before it returns, either
// way.
Result<Cipher> load_cipher(InputFile& key, std::uint32_t length, std::uint32_t mix_position,
                           std::uint32_t wheel_position);
