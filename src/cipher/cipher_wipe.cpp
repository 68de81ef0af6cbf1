/*
 * Zeroes the whole state object through secure_wipe, padding included.
 */
#include "cipher/cipher_wipe.h"

#include "cipher/cipher_state.h"
#include "system/secret_memory.h"

void cipher_wipe()
{
    secure_wipe(&cipher_state, sizeof cipher_state);
}
