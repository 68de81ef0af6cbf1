// orvan_keystream_rate N: draws N bytes of keystream of fixed key material in
// 64 KiB pieces, in memory, and prints the seconds it took and a check sum of
// the bytes (the same in every build, so two builds can be compared side by
// side: the native programs' and the browser's wasm under node). Exit
// status 0, or 1 with a line on standard error for a bad count.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>

#include "fixed_keystream.h"
#include "cipher/keystream.h"

int main(int argc, char** argv)
{
    const std::optional<std::uint64_t> requested = byte_count_argument(argc, argv, "orvan_keystream_rate");
    if (!requested) {
        return 1;
    }
    std::uint64_t count = *requested;
    Cipher cipher = fixed_keystream();

    std::array<std::uint8_t, 1 << 16> chunk;
    std::uint64_t sum = 0;
    const auto start = std::chrono::steady_clock::now();
    while (count > 0) {
        const std::size_t size = count < chunk.size() ? static_cast<std::size_t>(count) : chunk.size();
        cipher.next_bytes(std::span(chunk.data(), size));
        // One byte of each piece keeps the work from being optimised away.
        sum = sum * 31 + chunk[size - 1];
        count -= size;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.6f %016llx\n", took.count(), static_cast<unsigned long long>(sum));
    return 0;
}
