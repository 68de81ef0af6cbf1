#include "fileops/keystream_combine.h"

#include "cipher/keystream.h"

void combine_with_keystream(std::span<std::uint8_t> bytes)
{
    for (std::uint8_t& byte : bytes) {
        byte ^= cipher_next_byte();
    }
}
