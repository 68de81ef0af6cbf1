// The keystream generator: keystream bytes from a cipher state, one at a
// time or a block at a time. cipher_init (or load_cipher_state) must have
// filled the state first. Both forms advance the same keystream: any mix of
// them gives the same bytes in the same order. Each call touches only the
// state it is given, so states of their own run on threads at once.
#pragma once

#include <cstdint>
#include <span>

#include "cipher/cipher_state.h"

// The next keystream byte.
std::uint8_t cipher_next_byte(CipherState& state);

// Writes the next out.size() keystream bytes into `out`, in order.
void cipher_next_bytes(CipherState& state, std::span<std::uint8_t> out);

// Combines each byte of `bytes`, in order, by exclusive or with the next
// keystream byte.
void cipher_xor_bytes(CipherState& state, std::span<std::uint8_t> bytes);
