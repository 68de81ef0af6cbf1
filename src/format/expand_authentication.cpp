/*
 * Runs the expansion on the live cipher, whose keystream bytes come in call order, so the position
 * is ignored.
 */
#include "format/expand_authentication.h"

#include <cstring>

#include "cipher/keystream.h"

void expand_authentication(const char* authentication, std::span<std::uint8_t> block)
{
    const std::span text(reinterpret_cast<const std::uint8_t*>(authentication), std::strlen(authentication));
    expand_authentication_with(text, block, [](std::uint32_t) { return cipher_next_byte(); });
}
