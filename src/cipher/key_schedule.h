// The key schedule: builds the whole cipher state from key material.
#pragma once

#include "cipher/key_material.h"

// Replaces the cipher state completely. Reads `mix` without changing it and
// rewrites `wheel` in place with the 1376 regenerated wheel bytes. The two
// blocks must be separate buffers.
void cipher_init(const MixBlock& mix, WheelBlock& wheel);
