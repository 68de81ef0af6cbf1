// A second, deliberately plain implementation of the cipher for tests: every
// rule written out literally (counters reduced modulo the length at every use,
// the full mixing loop, branches where the rules have them), with its own
// state record and its own copy of the constants, so that the fast engine can
// be checked against it byte by byte and state by state.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cipher/cipher_state_fields.h"
#include "cipher/key_material.h"

struct ReferenceCipher {
    std::uint8_t out_count = 0;
    std::array<std::array<std::uint8_t, 256>, 12> tables{};
    std::array<std::array<std::int16_t, 4>, 8> positions{};
    // Wheel k uses its first reference_wheel_length(k) bytes.
    std::array<std::array<std::uint8_t, 251>, 8> wheels{};
    std::uint8_t control = 0;
    std::uint8_t repeat_mask = 0;
    // Keystream bytes drawn since the last reference_init began.
    std::uint64_t draws = 0;
};

using ReferenceCounterStarts = std::array<std::array<std::int16_t, 4>, 8>;

int reference_wheel_length(int k);

// The counter start values exactly as the format fixes them (some equal to
// their wheel's length).
ReferenceCounterStarts reference_counter_starts();

// The S-box of the AES standard, computed from its definition (inverse in
// GF(2^8) modulo x^8 + x^4 + x^3 + x + 1, then the affine map).
std::array<std::uint8_t, 256> reference_sbox();

// The key schedule; rewrites `wheel` with the regenerated wheel bytes.
void reference_init(ReferenceCipher& cipher, const MixBlock& mix, WheelBlock& wheel,
                    const ReferenceCounterStarts& starts = reference_counter_starts());

std::uint8_t reference_next_byte(ReferenceCipher& cipher);

// The reference holding the same state as the fast engine's `state`.
ReferenceCipher reference_copy_of(const CipherStateFields& state);

// Empty when both hold the same state (counters compared modulo the wheel
// length), otherwise a description of the first difference.
std::string state_difference(const ReferenceCipher& reference, const CipherStateFields& state);
