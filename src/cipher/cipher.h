// A cipher state as a value: built from key material, drawn from by whoever
// holds it, wiped when it ends. Each run of a working mode holds its own
// (the header's and the body's key material make two), so nothing changes a
// state another part of the run draws from, and runs on threads of their
// own do not meet.
#pragma once

#include <cstdint>
#include <span>

#include "cipher/cipher_state.h"
#include "cipher/key_material.h"
#include "cipher/key_schedule.h"
#include "cipher/keystream.h"
#include "system/secret_memory.h"

class Cipher {
public:
    // The state that cipher_init builds from `mix` and `wheel` (which it
    // rewrites with the regenerated wheel bytes).
    Cipher(const MixBlock& mix, WheelBlock& wheel) { cipher_init(state_, mix, wheel); }
    // Every byte of the state, padding included, is set to zero.
    ~Cipher() { secure_wipe(&state_, sizeof state_); }
    Cipher(const Cipher&) = delete;
    Cipher& operator=(const Cipher&) = delete;

    std::uint8_t next_byte() { return cipher_next_byte(state_); }
    void next_bytes(std::span<std::uint8_t> out) { cipher_next_bytes(state_, out); }
    // Combines each byte, in order, by exclusive or with the next keystream byte.
    void xor_bytes(std::span<std::uint8_t> bytes) { cipher_xor_bytes(state_, bytes); }

    // For the tests and tools that look at the state field by field.
    const CipherState& state() const { return state_; }
    CipherState& state() { return state_; }

private:
    CipherState state_{};
};
