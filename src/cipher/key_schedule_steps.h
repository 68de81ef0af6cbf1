// The steps cipher_init is made of, for cipher_init and its tests only. Each
// works on the state it is given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cipher/cipher_state.h"
#include "cipher/key_material.h"

// Makes table `k` (0 to 11) a permutation of the byte values that depends on
// `seed` alone.
void table_fill(CipherState& state, std::size_t k, std::uint8_t seed);

// Permutes table `k` further by 256 exchanges driven by four keystream bytes,
// all drawn before the first exchange.
void table_reshuffle(CipherState& state, std::size_t k);

// Copies the wheel block into the eight wheels, placed from the sample
// positions on (which must be set); the positions are untouched.
void load_wheels(CipherState& state, const WheelBlock& block);

// Four passes, each drawing and discarding 256 keystream bytes and then
// reshuffling tables 0 to 11 in turn: 1216 keystream bytes in all.
void warm_up(CipherState& state);
