// Key material for the cipher tests.
#pragma once

#include <cstdint>
#include <random>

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
