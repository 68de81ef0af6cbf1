/*
 * Flattens the words into bytes once, then returns a closure that owns them and its read position,
 * so successive calls continue where the last one stopped.
 */
#include "system/given_random_source.h"

#include <cstddef>

RandomSource given_words(std::vector<std::uint32_t> words)
{
    std::vector<std::uint8_t> stream;
    for (const std::uint32_t word : words) {
        for (int shift = 0; shift < 32; shift += 8) {
            stream.push_back(static_cast<std::uint8_t>(word >> shift));
        }
    }
    return [stream = std::move(stream), next = std::size_t{0}](std::span<std::uint8_t> bytes) mutable {
        // `next` never exceeds the size, so the subtraction cannot wrap; a request larger than the
        // rest fails whole and uses up nothing.
        if (bytes.size() > stream.size() - next) {
            return false;
        }
        for (std::uint8_t& byte : bytes) {
            byte = stream[next++];
        }
        return true;
    };
}
