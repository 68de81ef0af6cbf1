// The standard CRC-32 (reflected, polynomial 0xEDB88320) of a whole file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "system/file_layer.h"

// The CRC-32 of the file at `path`, read through a stream of its own (a
// caller may hold the file open too); the file is never changed. Fails when
// it cannot be opened, and likewise when a read fails before the end: a CRC
// of part of a file would pass for the file's own. The caller says so. The
// failures carry `role`. With `length`, the bytes it read go there.
Result<std::uint32_t> file_crc32(const char* path, const FileLayer& files = system_file_layer(),
                                 FileRole role = FileRole::none, std::uint64_t* length = nullptr);

// Carries a CRC-32 register over `bytes`. A whole CRC starts the register at
// CRC32_START and complements it at the end.
inline constexpr std::uint32_t CRC32_START = 0xFFFFFFFF;
std::uint32_t crc32_update(std::uint32_t crc, std::span<const std::uint8_t> bytes);
