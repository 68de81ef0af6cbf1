// The CRC-32 register carried over whole 16-byte blocks by carry-less
// multiplication, on x86-64 processors with PCLMULQDQ and SSE4.1; crc32_update
// uses it where it can. It carries some five times as many bytes a second as
// the tables of crc32_update (the figures: docs/performance.md).
#pragma once

#include <cstddef>
#include <cstdint>

// True when this processor can run crc32_clmul_fold.
bool crc32_clmul_available();

// Carries the register `crc` over the `size` bytes at `data`. `size` must be
// at least 64 and a multiple of 16, and crc32_clmul_available() true.
std::uint32_t crc32_clmul_fold(std::uint32_t crc, const std::uint8_t* data, std::size_t size);
