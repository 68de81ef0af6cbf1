// The CRC-32 register carried over whole 16-byte blocks by carry-less
// multiplication, on x86-64 processors with PCLMULQDQ and SSE4.1; crc32_update
// uses it where it can. It carries 5.1 times as many bytes a second as the
// tables of crc32_update (12.8 against 2.6 GB/s): an AMD EPYC of family 26,
// model 2, under KVM (lscpu), g++ 12.2.0 (g++ --version), the median of 9
// alternating runs of BM_crc32_update (bench/cipher_bench.cpp, the bench
// preset) in this build and in one where crc32_update never calls it.
#pragma once

#include <cstddef>
#include <cstdint>

// True when this processor can run crc32_clmul_fold.
bool crc32_clmul_available();

// Carries the register `crc` over the `size` bytes at `data`. `size` must be
// at least 64 and a multiple of 16, and crc32_clmul_available() true.
std::uint32_t crc32_clmul_fold(std::uint32_t crc, const std::uint8_t* data, std::size_t size);
