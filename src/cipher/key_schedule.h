// The key schedule: builds a whole cipher state from key material.
#pragma once

#include "cipher/cipher_state.h"
#include "cipher/key_material.h"

// Replaces `state` completely. Reads `mix` without changing it and rewrites
// `wheel` in place with the 1376 regenerated wheel bytes. The two blocks
// must be separate buffers.
void cipher_init(CipherState& state, const MixBlock& mix, WheelBlock& wheel);
