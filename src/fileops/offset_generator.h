// Where in the key file encryption takes the body's key material: two
// offsets drawn from a linear congruential generator seeded by the clock.
#pragma once

#include <cstdint>
#include <ctime>

// The generator's whole state; each draw sets it to
// state * 1103515245 + 12345 (mod 2^32) and yields bits 16 to 30.
struct OffsetGenerator {
    std::uint32_t state;
};

// An offset is written in eight decimal digits, so none may exceed this.
inline constexpr std::uint32_t OFFSET_LIMIT = 99'999'999;

OffsetGenerator seeded_generator(std::uint16_t seed);

// The next value, 0 to 32767.
std::uint32_t next_draw(OffsetGenerator& generator);

// Two draws r1, r2 make p = (r1 % 1200) * (r2 % 1200), whose low 16 bits are
// taken as a signed 16-bit number and widened with its sign; the result is
// p % bound when p > bound, else p. Never above `bound`; 0 when it is 0.
std::uint32_t pick_offset(OffsetGenerator& generator, std::uint32_t bound);

struct BodyOffsets {
    std::uint32_t mix_offset;
    std::uint32_t wheel_offset;
};

// The offsets of one encryption with a key file of `key_length` bytes (at
// least 1376) at the local clock's second `clock_seconds`: seeded with its
// low 16 bits, 177 draws discarded, mix_offset, 33 discarded, wheel_offset.
// mix_offset + 256 and wheel_offset + 1376 never exceed key_length, and
// neither offset exceeds OFFSET_LIMIT.
BodyOffsets draw_body_offsets(std::int64_t clock_seconds, std::uint32_t key_length);

// Seconds since 1970-01-01 00:00:00 of the local clock at the system time
// `now`: the system time plus the local zone's offset from UTC at that time.
std::int64_t local_clock_seconds(std::time_t now);
