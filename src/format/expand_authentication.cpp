/*
 * Runs the shared expansion over a zero-terminated authentication, taking the cipher's next byte
 * at each draw, whatever the position.
 */
#include "format/expand_authentication.h"

#include <cstring>


void expand_authentication(const char* authentication, std::span<std::uint8_t> block, Cipher& cipher)
{
    const std::span text(reinterpret_cast<const std::uint8_t*>(authentication), std::strlen(authentication));
    expand_authentication_with(text, block, [&cipher](std::uint32_t) { return cipher.next_byte(); });
}
