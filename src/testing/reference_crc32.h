// The standard CRC-32 (reflected, polynomial 0xEDB88320) bit by bit, without
// a table: a second opinion on the program's table-driven and carry-less ways.
#pragma once

#include <cstdint>
#include <span>

// Carries the register `crc` over `bytes`.
inline std::uint32_t reference_crc32_update(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320U : crc >> 1;
        }
    }
    return crc;
}

// The whole CRC-32 of `bytes`: the register started at all ones, complemented
// at the end.
inline std::uint32_t reference_crc32(std::span<const std::uint8_t> bytes)
{
    return ~reference_crc32_update(0xFFFFFFFF, bytes);
}
