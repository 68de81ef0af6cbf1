#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>

#include "cipher/key_material.h"
#include "cipher/key_schedule.h"
#include "cipher/keystream.h"
#include "driver/progress_line.h"
#include "format/file_crc32.h"
#include "messages/messages.h"

namespace {

void fill_key(MixBlock& mix, WheelBlock& wheel)
{
    for (std::size_t n = 0; n < mix.size(); ++n) mix[n] = static_cast<std::uint8_t>(7 * n + 3);
    for (std::size_t n = 0; n < wheel.size(); ++n) wheel[n] = static_cast<std::uint8_t>(7 * n + 3);
}

void BM_cipher_next_byte(benchmark::State& state)
{
    MixBlock mix;
    WheelBlock wheel;
    fill_key(mix, wheel);
    CipherState cipher{};
    cipher_init(cipher, mix, wheel);
    constexpr int BYTES_PER_ITERATION = 4096;
    for (auto _ : state) {
        std::uint8_t sum = 0;
        for (int n = 0; n < BYTES_PER_ITERATION; ++n) sum ^= cipher_next_byte(cipher);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * BYTES_PER_ITERATION);
}
BENCHMARK(BM_cipher_next_byte);

// The block form in the 64 KiB chunks of the working modes.
void BM_cipher_next_bytes(benchmark::State& state)
{
    MixBlock mix;
    WheelBlock wheel;
    fill_key(mix, wheel);
    CipherState cipher{};
    cipher_init(cipher, mix, wheel);
    static std::array<std::uint8_t, 1 << 16> block;
    for (auto _ : state) {
        cipher_next_bytes(cipher, block);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.size()));
}
BENCHMARK(BM_cipher_next_bytes);

// What the progress line adds to each 64 KiB chunk of -e, -d and -m when
// standard error is a terminal (here /dev/null, written as a terminal
// would be): one look at the clock, and four times a second a line drawn.
// Beside BM_cipher_next_bytes, the keystream of one such chunk.
void BM_progress_line_per_chunk(benchmark::State& state)
{
    std::FILE* terminal = std::fopen("/dev/null", "w");
    {
        ProgressLine progress(Console{stdout, english_text, terminal}, std::uint64_t{1} << 40);
        for (auto _ : state) {
            progress.advance(std::uint64_t{1} << 16);
        }
    }
    std::fclose(terminal);
}
BENCHMARK(BM_progress_line_per_chunk)->MinTime(3);

void BM_cipher_init(benchmark::State& state)
{
    MixBlock mix;
    WheelBlock wheel;
    fill_key(mix, wheel);
    CipherState cipher{};
    for (auto _ : state) {
        // Each call rewrites the wheel block, so every iteration sees new
        // key material, as key-file generation does.
        cipher_init(cipher, mix, wheel);
        benchmark::DoNotOptimize(wheel.data());
    }
}
BENCHMARK(BM_cipher_init);

// The CRC-32 of the working modes' 64 KiB chunks: carry-less multiplication
// where the processor has it, else the tables.
void BM_crc32_update(benchmark::State& state)
{
    static std::array<std::uint8_t, 1 << 16> chunk;
    for (std::size_t n = 0; n < chunk.size(); ++n) chunk[n] = static_cast<std::uint8_t>(n * 131 + 7);
    std::uint32_t crc = CRC32_START;
    for (auto _ : state) {
        crc = crc32_update(crc, chunk);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(chunk.size()));
}
BENCHMARK(BM_crc32_update);

}  // namespace
