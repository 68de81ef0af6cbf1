/*
 * Computes a file's CRC-32 in 64 KiB chunks with a 256-entry table built at compile time. The
 * running value starts with all bits set and is inverted at the end, so an empty file gives 0.
 * Failing to open the file and failing partway through it both give a message and 1.
 */
#include "fileops/file_crc32.h"

#include <array>
#include <span>

namespace {

constexpr std::uint32_t CRC_POLYNOMIAL = 0xEDB88320;

// Entry n is n after eight reflected division steps; made by the compiler.
constexpr std::array<std::uint32_t, 256> crc_table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < table.size(); ++n) {
        std::uint32_t value = n;
        for (int step = 0; step < 8; ++step) {
            // For n = 128, seven plain shifts leave 1 and the eighth step gives the polynomial
            // itself as entry 128.
            value = (value & 1) ? (value >> 1) ^ CRC_POLYNOMIAL : value >> 1;
        }
        table[n] = value;
    }
    return table;
}();

static_assert(crc_table[1] == 0x77073096 && crc_table[255] == 0x2D02EF8D,
              "the standard CRC-32 table");

}  // namespace

std::uint32_t file_crc32(const char* path, const Console& console, const FileLayer& files)
{
    std::optional<InputFile> file = InputFile::open(files, path);
    if (!file) {
        say(console, Message::crc_file_not_opened);
        return 1;
    }
    std::uint32_t crc = 0xFFFFFFFF;
    std::array<std::uint8_t, 1 << 16> chunk;
    std::size_t count;
    while ((count = file->read(chunk)) > 0) {
        for (const std::uint8_t byte : std::span(chunk.data(), count)) {
            crc = (crc >> 8) ^ crc_table[(crc ^ byte) & 0xFF];
        }
    }
    // A read error also ends the loop with a count of 0; only this check tells it from the end of
    // the file.
    if (file->failed()) {
        say(console, Message::crc_file_not_opened);
        return 1;
    }
    return crc ^ 0xFFFFFFFF;
}
