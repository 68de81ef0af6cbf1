#include "modes/keystream_combine.h"

#include <algorithm>
#include <array>
#include <optional>

#include "format/file_crc32.h"
#include "system/background_task.h"

namespace {

using Chunk = std::array<std::uint8_t, 1 << 16>;

// Fills `chunk` with `read_before` and then from `from`.
Result<std::span<std::uint8_t>> read_chunk(InputFile& from, Chunk& chunk, std::uint32_t* crc,
                                           std::span<const std::uint8_t> read_before = {})
{
    std::copy(read_before.begin(), read_before.end(), chunk.begin());
    const Result<std::size_t> count = from.read(std::span(chunk).subspan(read_before.size()));
    if (!count) {
        return count.error();
    }
    const std::span<std::uint8_t> bytes(chunk.data(), read_before.size() + *count);
    if (crc != nullptr) {
        *crc = crc32_update(*crc, bytes);
    }
    return bytes;
}

Result<void> write_chunk(OutputFile& to, std::span<const std::uint8_t> bytes, std::uint32_t* crc)
{
    if (crc != nullptr) {
        *crc = crc32_update(*crc, bytes);
    }
    return to.write(bytes);
}

}  // namespace

// While this thread combines one chunk, a background task writes the chunk
// before it and then reads the chunk after it into the same buffer. The
// keystream still advances by exactly the bytes read, in order, since a
// chunk is combined only once it has been read; an input of one chunk needs
// no second thread.
Result<void> combine_stream(Cipher& cipher, InputFile& from, OutputFile& to, std::uint32_t* input_crc,
                            std::uint32_t* output_crc, std::span<const std::uint8_t> read_before,
                            WorkInProgress* work)
{
    std::array<Chunk, 2> chunks;
    std::optional<BackgroundTask> io;
    const Result<std::span<std::uint8_t>> first = read_chunk(from, chunks[0], input_crc, read_before);
    if (!first) {
        return first.error();
    }
    std::span<std::uint8_t> current = *first;
    std::span<std::uint8_t> previous;  // combined, still to be written
    for (std::size_t spare = 1;; spare ^= 1) {
        const bool more = current.size() == chunks[0].size();
        Result<std::span<std::uint8_t>> next = std::span<std::uint8_t>();
        Result<void> written;
        if (more || !previous.empty()) {
            if (!io) io.emplace();
            io->start([&] {
                if (!previous.empty()) written = write_chunk(to, previous, output_crc);
                if (written && more) next = read_chunk(from, chunks[spare], input_crc);
            });
        }
        cipher.xor_bytes(current);
        if (work != nullptr) work->advance(current.size());
        if (io) io->wait();
        if (!written) {
            return written;
        }
        if (!next) {
            return next.error();
        }
        if (!more) {
            return write_chunk(to, current, output_crc);
        }
        previous = current;
        current = *next;
    }
}
