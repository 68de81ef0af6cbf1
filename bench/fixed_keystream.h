// What the keystream programs of bench/ share: their one argument, a byte
// count, and the fixed key material whose keystream they draw, the same in
// every build so that builds can be compared.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "cipher/cipher.h"
#include "cipher/key_material.h"

// The byte count of the command line (the program's only argument); nothing,
// after a usage line on standard error naming `program`, when it is none.
inline std::optional<std::uint64_t> byte_count_argument(int argc, char** argv, const char* program)
{
    std::uint64_t count = 0;
    const std::string_view text = argc == 2 ? argv[1] : "";
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        std::fprintf(stderr, "usage: %s BYTE_COUNT\n", program);
        return std::nullopt;
    }
    return count;
}

// A cipher built from the fixed key material.
inline Cipher fixed_keystream()
{
    MixBlock mix;
    WheelBlock wheel;
    for (std::size_t n = 0; n < mix.size(); ++n) mix[n] = static_cast<std::uint8_t>(7 * n + 3);
    for (std::size_t n = 0; n < wheel.size(); ++n) wheel[n] = static_cast<std::uint8_t>(7 * n + 3);
    return Cipher(mix, wheel);
}
