#include "format/crc32_clmul.h"

#if defined(__x86_64__)

#include <immintrin.h>

// Folding as in Intel's "Fast CRC Computation for Generic Polynomials Using
// PCLMULQDQ Instruction", for the reflected polynomial 0xEDB88320: four
// 128-bit lanes are carried forward 512 bits at a time, folded into one, then
// reduced to 32 bits (Barrett). The constants are x^n mod P for the fold
// distances, bit-reflected, and the reduction's P and floor(x^64 / P).

namespace {

#define ORVAN_CLMUL __attribute__((target("pclmul,sse4.1")))

ORVAN_CLMUL inline __m128i load(const std::uint8_t* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// `lane` carried forward by the distance that `k` stands for, plus `next`.
ORVAN_CLMUL inline __m128i fold(__m128i lane, __m128i k, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11)),
                         next);
}

}  // namespace

bool crc32_clmul_available()
{
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

ORVAN_CLMUL std::uint32_t crc32_clmul_fold(std::uint32_t crc, const std::uint8_t* data, std::size_t size)
{
    __m128i x1 = _mm_xor_si128(load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load(data + 16);
    __m128i x3 = load(data + 32);
    __m128i x4 = load(data + 48);
    data += 64;
    size -= 64;
    const __m128i by_512 = _mm_set_epi64x(0x1C6E41596, 0x154442BD4);
    for (; size >= 64; data += 64, size -= 64) {
        x1 = fold(x1, by_512, load(data));
        x2 = fold(x2, by_512, load(data + 16));
        x3 = fold(x3, by_512, load(data + 32));
        x4 = fold(x4, by_512, load(data + 48));
    }
    const __m128i by_128 = _mm_set_epi64x(0x0CCAA009E, 0x1751997D0);
    x1 = fold(x1, by_128, x2);
    x1 = fold(x1, by_128, x3);
    x1 = fold(x1, by_128, x4);
    for (; size >= 16; data += 16, size -= 16) {
        x1 = fold(x1, by_128, load(data));
    }
    // 128 bits to 64, then 32 zero bits appended and folded in.
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(by_128, x1, 0x01), _mm_srli_si128(x1, 8));
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    const __m128i by_64 = _mm_set_epi64x(0, 0x163CD6124);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), by_64, 0x00), _mm_srli_si128(x1, 4));
    const __m128i barrett = _mm_set_epi64x(0x1F7011641, 0x1DB710641);
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

#else

#include <cstdlib>

// Other processors: the tables do all the work, and nothing calls the fold.
bool crc32_clmul_available()
{
    return false;
}

std::uint32_t crc32_clmul_fold(std::uint32_t, const std::uint8_t*, std::size_t)
{
    std::abort();
}

#endif
