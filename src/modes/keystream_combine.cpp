#include "modes/keystream_combine.h"

#include <algorithm>
#include <array>
#include <optional>

#include "format/file_crc32.h"
#include "system/background_task.h"

namespace {

using Chunk = std::array<std::uint8_t, 1 << 16>;

// Fills `chunk` with `read_before` and then from `from`.
std::span<std::uint8_t> read_chunk(InputFile& from, Chunk& chunk, std::uint32_t* crc,
                                   std::span<const std::uint8_t> read_before = {})
{
    std::copy(read_before.begin(), read_before.end(), chunk.begin());
    const std::size_t count = read_before.size() + from.read(std::span(chunk).subspan(read_before.size()));
    const std::span<std::uint8_t> bytes(chunk.data(), count);
    if (crc != nullptr) {
        *crc = crc32_update(*crc, bytes);
    }
    return bytes;
}

bool write_chunk(OutputFile& to, std::span<const std::uint8_t> bytes, std::uint32_t* crc)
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
StreamOutcome combine_stream(Cipher& cipher, InputFile& from, OutputFile& to, std::uint32_t* input_crc,
                             std::uint32_t* output_crc, std::span<const std::uint8_t> read_before,
                             WorkInProgress* work)
{
    if (to.failed()) {
        return StreamOutcome::write_failed;
    }
    std::array<Chunk, 2> chunks;
    std::optional<BackgroundTask> io;
    std::span<std::uint8_t> current = read_chunk(from, chunks[0], input_crc, read_before);
    std::span<std::uint8_t> previous;  // combined, still to be written
    for (std::size_t spare = 1;; spare ^= 1) {
        const bool more = current.size() == chunks[0].size();
        std::span<std::uint8_t> next;
        bool written = true;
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
            return StreamOutcome::write_failed;
        }
        if (!more) {
            if (!write_chunk(to, current, output_crc)) {
                return StreamOutcome::write_failed;
            }
            return from.failed() ? StreamOutcome::read_failed : StreamOutcome::complete;
        }
        previous = current;
        current = next;
    }
}
