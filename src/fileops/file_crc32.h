// The standard CRC-32 (reflected, polynomial 0xEDB88320) of a whole file.
#pragma once

#include <cstdint>

#include "driver/messages.h"
#include "fileops/file_layer.h"

// The CRC-32 of the file at `path`; 1, with a message, when it cannot be
// opened.
std::uint32_t file_crc32(const char* path, const Console& console,
                         const FileLayer& files = system_file_layer());
