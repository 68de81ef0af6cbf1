// The keystream generator: keystream bytes from the one cipher state, one at
// a time or a block at a time. cipher_init must have run first. Both forms
// advance the same keystream: any mix of them gives the same bytes in the
// same order.
#pragma once

#include <cstdint>
#include <span>

// The next keystream byte.
std::uint8_t cipher_next_byte();

// Writes the next out.size() keystream bytes into `out`, in order.
void cipher_next_bytes(std::span<std::uint8_t> out);

// Combines each byte of `bytes`, in order, by exclusive or with the next
// keystream byte.
void cipher_xor_bytes(std::span<std::uint8_t> bytes);
