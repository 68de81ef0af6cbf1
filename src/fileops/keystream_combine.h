// Encrypting and decrypting bytes in memory with the running keystream.
#pragma once

#include <cstdint>
#include <span>

// Combines each byte, in order, by exclusive or with the next keystream byte.
void combine_with_keystream(std::span<std::uint8_t> bytes);
