// Key material for the cipher tests, and the first difference of two states.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "cipher/cipher_state_fields.h"
#include "cipher/key_material.h"

struct KeyMaterial {
    MixBlock mix;
    WheelBlock wheel;
};

// Fills both blocks from a seeded generator, so a failing case can be rerun.
inline KeyMaterial random_key(std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    KeyMaterial key;
    for (auto& b : key.mix) b = static_cast<std::uint8_t>(byte(random));
    for (auto& b : key.wheel) b = static_cast<std::uint8_t>(byte(random));
    return key;
}

// The first field in which `a` and `b` differ, with both values ("tables[3][17]:
// 18 against 52"); empty when they are equal. A failing comparison of two
// states then says where they part.
inline std::string first_difference(const CipherStateFields& a, const CipherStateFields& b)
{
    const auto differ = [](const std::string& field, int left, int right) {
        return field + ": " + std::to_string(left) + " against " + std::to_string(right);
    };
    if (a.out_count != b.out_count) return differ("out_count", a.out_count, b.out_count);
    for (std::size_t t = 0; t < a.tables.size(); ++t) {
        for (std::size_t n = 0; n < a.tables[t].size(); ++n) {
            if (a.tables[t][n] != b.tables[t][n]) {
                return differ("tables[" + std::to_string(t) + "][" + std::to_string(n) + "]", a.tables[t][n],
                              b.tables[t][n]);
            }
        }
    }
    for (std::size_t w = 0; w < a.positions.size(); ++w) {
        for (std::size_t c = 0; c < a.positions[w].size(); ++c) {
            if (a.positions[w][c] != b.positions[w][c]) {
                return differ("positions[" + std::to_string(w) + "][" + std::to_string(c) + "]",
                              a.positions[w][c], b.positions[w][c]);
            }
        }
    }
    for (std::size_t n = 0; n < a.wheels.size(); ++n) {
        if (a.wheels[n] != b.wheels[n]) return differ("wheels[" + std::to_string(n) + "]", a.wheels[n], b.wheels[n]);
    }
    if (a.control != b.control) return differ("control", a.control, b.control);
    if (a.repeat_mask != b.repeat_mask) return differ("repeat_mask", a.repeat_mask, b.repeat_mask);
    return {};
}
