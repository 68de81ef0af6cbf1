/*
 * Computes a file's CRC-32 by carrying one 32-bit register over chunks of up to 65,536 bytes.
 * Within a chunk the carry-less fold takes the whole 16-byte blocks where it can, the tables take
 * eight bytes at a time, and single steps take the rest, each stage going on from the register the
 * last one left. The register is complemented only at the end of the file, so chunk boundaries do
 * not change the result.
 */
#include "format/file_crc32.h"

#include <array>
#include <span>

#include "format/crc32_clmul.h"

namespace {

constexpr std::uint32_t CRC_POLYNOMIAL = 0xEDB88320;

// crc_tables[0][n] is n after eight reflected division steps, the standard
// table; crc_tables[k][n] carries that remainder through k further zero
// bytes, so that eight bytes can be taken with one lookup each and no
// dependency between them. Made by the compiler.
constexpr std::array<std::array<std::uint32_t, 256>, 8> crc_tables = [] {
    std::array<std::array<std::uint32_t, 256>, 8> tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t value = n;
        for (int step = 0; step < 8; ++step) {
            value = (value & 1) ? (value >> 1) ^ CRC_POLYNOMIAL : value >> 1;
        }
        tables[0][n] = value;
    }
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (std::uint32_t n = 0; n < 256; ++n) {
            const std::uint32_t previous = tables[k - 1][n];
            // The single-byte step of crc32_update with a zero byte; row k - 1 must be complete
            // first.
            tables[k][n] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}();

static_assert(crc_tables[0][1] == 0x77073096 && crc_tables[0][255] == 0x2D02EF8D,
              "the standard CRC-32 table");

}  // namespace

std::uint32_t crc32_update(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    if (bytes.size() >= 64 && crc32_clmul_available()) {
        // Rounds down to a multiple of 16, as the fold requires: of 100 bytes it takes 96 and
        // leaves 4 to the loops below.
        const std::size_t blocks = bytes.size() & ~std::size_t{15};
        crc = crc32_clmul_fold(crc, bytes.data(), blocks);
        bytes = bytes.subspan(blocks);
    }
    const auto& t = crc_tables;
    while (bytes.size() >= 8) {
        const std::uint32_t low = crc ^ (std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                         std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24);
        // The first byte has seven more after it in this step, hence table 7; the last has none,
        // hence table 0.
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
              t[3][bytes[4]] ^ t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]];
        bytes = bytes.subspan(8);
    }
    for (const std::uint8_t byte : bytes) {
        crc = (crc >> 8) ^ t[0][(crc ^ byte) & 0xFF];
    }
    return crc;
}

Result<std::uint32_t> file_crc32(const char* path, const FileLayer& files, FileRole role, std::uint64_t* length)
{
    Result<InputFile> file = InputFile::open(files, path, InputFile::Accept::any_file, role);
    if (!file) {
        return file.error();
    }
    std::uint32_t crc = CRC32_START;
    std::array<std::uint8_t, 1 << 16> chunk;
    for (;;) {
        const Result<std::size_t> count = file->read(chunk);
        if (!count) {
            return count.error();
        }
        // Zero bytes mean the end of the file. An empty file gets here at once and gives
        // ~0xFFFFFFFF = 0. `length` is written only on this path, so a failure leaves it
        // untouched.
        if (*count == 0) {
            if (length != nullptr) {
                *length = file->delivered();
            }
            return ~crc;
        }
        crc = crc32_update(crc, std::span(chunk.data(), *count));
    }
}
