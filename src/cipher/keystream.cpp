#include "cipher/keystream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

#include "cipher/cipher_state.h"
#include "cipher/fixed_permutation.h"
#include "cipher/selection_order.h"
#include "cipher/start_values.h"

// The keystream step, rules G0 to G6 of docs/cipher.md, cited below by
// number. How the generator is laid out for speed, while every byte stays as
// those rules fix it:
//
// One position per wheel. The four counters of a wheel move together (G0),
// so the state keeps only the sample position; the taps lie at TAP_DISTANCE
// ahead of it.
//
// Staged tap writes. A step does not XOR its tap changes (G2.3, G2.4) into
// the wheel: it stores them once per wheel into a staging row, at the sample position it
// stepped to (the first change at position - 1 after one stepping, the
// repeat step's at position - 2). After a batch of steps, each wheel's row
// is XORed into the wheel at its three tap distances, 16 bytes at a time
// (the three merged, see apply_staged).
// This is exact because no read of a batch can meet a write still waiting:
// the wheel is read only at the sample position (and, in a repeat step, at
// the position one below it), the position moves down by one or two per
// step, and a change staged at position u lands at u + d. Reaching u + d
// from u takes the sample position L - d moves, so within a batch of B steps
// (at most 2B - 1 moves between a change and a later read) no read meets a
// waiting change as long as 2B - 1 <= L - d for the largest tap distance d.
// For wheel 7 (L 101, d 50) that allows B up to 26.
//
// Lazy wrapping. A wheel of length L lies in a region of 2 L bytes and
// more: its bytes from the sample position p upwards, p to p + L - 1, hold
// the wheel (byte n at the one of them that is n modulo L), so taps are plain
// offsets from p and no index is reduced (G0 wraps a counter below 0 to
// L - 1; here the position runs on below p and the bytes follow it). The WHEEL_BELOW bytes below p are
// copies of those L further up, renewed after every batch (after its tap
// changes), for the reads of the next batch, which reach at most
// 2 * BATCH_STEPS - 1 below its first position. When p has run below
// wheel_start, into the room of those copies, the wheel moves up by L: once
// in about L / 1.5 steps, as a position moves by 1.5 a step on average.
//
// Samples through their own stores. The later stages pick the samples in an
// order the control value chooses (G3), so they are read back from memory,
// and each wheel's sample is stored there on its own as 32 bits: a load that
// takes one byte from inside a wider store waits for that store to be done
// instead of taking its data from it. The build keeps g++ from merging the
// eight stores into one vector store (see CMakeLists.txt); merged, the bare
// keystream takes over a tenth longer (the figures of this file and of
// CMakeLists.txt, and how they were taken: docs/performance.md).
//
// Between calls every change is applied, every sample position lies in
// wheel_start to wheel_start + L - 1, and the staging rows are zero: a call
// of one byte is a batch of one step, so both forms give the same bytes in
// any mix.

namespace {

constexpr std::size_t BATCH_STEPS = 24;
constexpr std::size_t VECTOR_BYTES = 16;
// A batch moves a position by at most 2 * BATCH_STEPS.
constexpr std::size_t BATCH_VECTORS = (2 * BATCH_STEPS + VECTOR_BYTES - 1) / VECTOR_BYTES;

static_assert([] {
    for (std::size_t k = 0; k < WHEEL_COUNT; ++k) {
        const std::size_t farthest = *std::max_element(TAP_DISTANCE[k].begin(), TAP_DISTANCE[k].end());
        if (2 * BATCH_STEPS - 1 > WHEEL_LENGTH[k] - farthest) return false;
    }
    return true;
}(), "a batch would read a tap change that is still waiting");
static_assert([] {
    for (std::size_t k = 0; k < WHEEL_COUNT; ++k) {
        for (std::size_t j = 1; j < COUNTERS_PER_WHEEL; ++j) {
            if (TAP_DISTANCE[k][j] == 0) return false;
        }
    }
    return true;
}(), "a tap at the sample position would change what the step reads");
// Reads reach 2 * BATCH_STEPS - 1 below the batch's first position (the
// last step starts at most 2 * (BATCH_STEPS - 1) below it and reads one
// byte lower), staged vectors start VECTOR_BYTES * BATCH_VECTORS below it;
// the copies below are whole vectors.
static_assert(WHEEL_BELOW >= 2 * BATCH_STEPS - 1);
static_assert(WHEEL_BELOW >= VECTOR_BYTES * BATCH_VECTORS);
static_assert(WHEEL_BELOW % VECTOR_BYTES == 0);

// apply_staged reads the staging rows from VECTOR_BYTES - 1 bytes below a
// batch's window, whose lowest byte lies VECTOR_BYTES * BATCH_VECTORS below
// the wheel's start: this many bytes below the wheel's region. Those bytes
// must be zero, so they must lie where no staging row is ever written: in
// the WHEEL_AREA_LEAD bytes in front of wheel 0, and for every other wheel
// in the top of the region below, whose staging row is written only below
// its wheel's start + L - 1 (a sample position stays under start + L, and
// its changes are stored below it), L + 1 bytes under that region's end.
constexpr std::size_t STAGED_READ_BELOW_REGION = [] {
    const std::size_t below_start = VECTOR_BYTES * BATCH_VECTORS + VECTOR_BYTES - 1;
    return below_start > WHEEL_BELOW ? below_start - WHEEL_BELOW : 0;
}();
static_assert(STAGED_READ_BELOW_REGION <= WHEEL_AREA_LEAD,
              "the staging rows are read in front of the wheel area");
static_assert([] {
    for (std::size_t k = 1; k < WHEEL_COUNT; ++k) {
        if (STAGED_READ_BELOW_REGION > WHEEL_LENGTH[k - 1] + 1) return false;
    }
    return true;
}(), "the staging rows are read where the wheel below stages its changes");

// The 16-bit wheel reads take their low byte from the lower address, and the
// 64-bit output words put their first byte there.
static_assert(std::endian::native == std::endian::little);

// Eight 16-bit lanes, lane k for wheel k. Lane-wise arithmetic only, which
// every compiler of this code turns into SSE2 instructions.
using Lanes = std::uint16_t __attribute__((vector_size(16)));
using ByteVector = std::uint8_t __attribute__((vector_size(VECTOR_BYTES)));

template <class Vector>
Vector load_unaligned(const std::uint8_t* from)
{
    Vector v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

template <class Vector>
void store_unaligned(std::uint8_t* to, const Vector& v)
{
    std::memcpy(to, &v, sizeof v);
}

// Calls f.operator()<I>() for I = 0 to N - 1, each with its own constants.
template <class F, std::size_t... I>
[[gnu::always_inline]] inline void for_each_index_of(F& f, std::index_sequence<I...>)
{
    (f.template operator()<I>(), ...);
}

template <std::size_t N, class F>
[[gnu::always_inline]] inline void for_each_index(F&& f)
{
    for_each_index_of(f, std::make_index_sequence<N>{});
}

// The wheels differ in their constants, so each gets code of its own.
template <class F>
[[gnu::always_inline]] inline void for_each_wheel(F&& f)
{
    for_each_index<WHEEL_COUNT>(f);
}

// For every repeat mask, per wheel lane: how far the position moves, and
// which bytes of the two changes count (the repeat step's only for a wheel
// that steps twice).
struct alignas(16) WheelLanes {
    std::array<std::uint16_t, WHEEL_COUNT> lane;
};
constexpr auto lanes_of_mask(auto value_if_repeating)
{
    std::array<WheelLanes, 256> lanes{};
    for (std::size_t mask = 0; mask < lanes.size(); ++mask) {
        for (std::size_t k = 0; k < WHEEL_COUNT; ++k) {
            lanes[mask].lane[k] = static_cast<std::uint16_t>(value_if_repeating((mask >> k & 1U) != 0));
        }
    }
    return lanes;
}
constexpr std::array<WheelLanes, 256> MOVE_LANES = lanes_of_mask([](bool twice) { return twice ? 2 : 1; });
constexpr std::array<WheelLanes, 256> KEEP_LANES =
    lanes_of_mask([](bool twice) { return twice ? 0xFFFF : 0xFF00; });

// The chosen table of the exchange stage (G5) for every value of
// t + out_count (taken modulo 256 first).
constexpr std::array<std::uint8_t, 256> TABLE_OF_SUM = [] {
    std::array<std::uint8_t, 256> table{};
    for (std::size_t sum = 0; sum < table.size(); ++sum) {
        table[sum] = static_cast<std::uint8_t>(sum % TABLE_COUNT);
    }
    return table;
}();

// The three state bytes, kept in registers across a block.
struct Steering {
    std::uint8_t control;
    std::uint8_t repeat_mask;
    std::uint8_t out_count;
};

inline void exchange(WideTable& table, std::uint32_t x, std::uint32_t y)
{
    std::swap(table[x], table[y]);
}

// The next control and repeat mask (G4), the table exchange (G5) and the
// output byte (G6), the samples taken in the selection order (G3). Reads
// only tables 8 to 11; the wheel steps have already read tables 0 to 7,
// which the exchange may change.
[[gnu::always_inline]] inline std::uint8_t output_stage(CipherState& state,
                                                        const std::array<std::uint32_t, WHEEL_COUNT>& sample,
                                                        Steering& steer)
{
    const SelectionOrder& order = SELECTION_ORDER[steer.control];
    const auto s = [&](std::size_t stage) { return sample[order[stage]]; };
    const auto value = [&](std::size_t k, std::uint32_t x) { return static_cast<std::uint8_t>(state.tables[k][x]); };
    const std::uint32_t out_count = steer.out_count;

    // G4
    steer.control = value(8, s(7));
    steer.repeat_mask = value(8, s(1));

    {
        // G5
        const std::uint32_t t = value(9, s(2));
        const std::uint32_t a = value(9, s(3));
        std::uint32_t b = value(9, s(4));
        if (a == b) b = (b + fixed_permutation[255 - t] + out_count) & 0xFF;
        exchange(state.tables[TABLE_OF_SUM[(t + out_count) & 0xFF]], a, b);
    }

    // G6, read after the exchange above, which may have hit table 10 or 11.
    const std::uint32_t t = value(10, s(5));
    std::uint32_t a = value(10, s(6));
    const std::uint32_t b = value(10, s(0));
    if (t == a) a = (a + (fixed_permutation[t] ^ out_count)) & 0xFF;
    exchange(state.tables[11], t, a);
    steer.out_count = static_cast<std::uint8_t>(out_count + 1);
    return value(11, b);
}

// One keystream step: the samples (G1), the wheel steps (G2) and the later
// stages (output_stage). `at` holds the wheels' sample positions in the
// wheel area; the tap changes go to the staging rows.
[[gnu::always_inline]] inline std::uint8_t step(CipherState& state, Lanes& at, Steering& steer)
{
    const std::uint8_t* const wheels = state.wheel_area.data();
    std::uint8_t* const staged = state.staged.data();
    const std::array<std::uint16_t, WHEEL_COUNT>& keep = KEEP_LANES[steer.repeat_mask].lane;

    // Wheel 0's table is indexed by wheel 7's sample (G2: q).
    std::uint32_t previous_sample = wheels[at[WHEEL_COUNT - 1]];
    std::array<std::uint32_t, WHEEL_COUNT> sample;
    for_each_wheel([&]<std::size_t K>() __attribute__((always_inline)) {
        const std::size_t position = at[K];
        // One 16-bit read gives the sample (G1, high byte) beside the byte
        // the repeat step reads, one position below (low byte): the taps
        // never meet either, so the first changes need not come first.
        std::uint16_t bytes;
        std::memcpy(&bytes, wheels + position - 1, sizeof bytes);
        const std::uint32_t pair = bytes;
        sample[K] = pair >> 8;
        // High byte: the first change, T[q] ^ sample (G2.2); low byte: the
        // repeat step's change, T[q] ^ the byte below (G2.4), or 0 for a
        // wheel that steps once (a table entry holds its value in both
        // bytes). Stored at position - 2, they land at position - 1 and
        // position - 2, the positions after the first and the second
        // stepping. A wheel that steps once moves by one only, and the next
        // step's first change overwrites that 0. So the repeat bit decides
        // only how far the position moves: no branch.
        const std::uint16_t change =
            static_cast<std::uint16_t>((pair ^ state.tables[K][previous_sample]) & keep[K]);
        std::memcpy(staged + position - 2, &change, sizeof change);
        previous_sample = sample[K];
    });
    // G2.1, and G2.4's second stepping for a wheel whose repeat bit is set.
    Lanes move;
    std::memcpy(&move, MOVE_LANES[steer.repeat_mask].lane.data(), sizeof move);
    at -= move;
    return output_stage(state, sample, steer);
}

// XORs every wheel's staging row over the batch's range into the wheel at
// its three tap distances and clears the row. `batch_start` holds the
// positions before the batch; the staged changes lie below them, within the
// window of VECTOR_BYTES * Vectors bytes.
//
// The three taps of a wheel overlap (their distances differ by less than the
// window), and a load of bytes that an earlier store covers only in part
// waits until that store is done. So each wheel's taps are merged: the span
// they cover together is cut into 16-byte cells, and each cell gets one load,
// one XOR per tap that meets it and one store. A tap's part of a cell is the
// staging row read at the cell's offset less the tap distance, up to 15
// bytes below or above the window; those bytes are always zero: above the
// window lie the windows of earlier batches, cleared after their changes
// were applied; below it, bytes this batch cannot reach (it writes only
// inside its window), cleared by the batch that last wrote them, or the top
// of the next lower wheel's region (the generator never writes there) or,
// below wheel 0, WHEEL_AREA_LEAD bytes of room.
template <std::size_t Vectors>
[[gnu::always_inline]] inline void apply_staged(CipherState& state, const Lanes& batch_start)
{
    constexpr std::size_t range = VECTOR_BYTES * Vectors;
    for_each_wheel([&]<std::size_t K>() __attribute__((always_inline)) {
        constexpr auto& distance = TAP_DISTANCE[K];
        constexpr std::size_t nearest = std::min({distance[1], distance[2], distance[3]});
        constexpr std::size_t farthest = std::max({distance[1], distance[2], distance[3]});
        constexpr std::size_t cells = (farthest + range - nearest + VECTOR_BYTES - 1) / VECTOR_BYTES;
        const std::uint8_t* const row = state.staged.data() + batch_start[K] - range;
        std::uint8_t* const window = state.wheel_area.data() + batch_start[K] - range;
        for_each_index<cells>([&]<std::size_t C>() __attribute__((always_inline)) {
            constexpr std::size_t cell = nearest + VECTOR_BYTES * C;
            ByteVector bytes = load_unaligned<ByteVector>(window + cell);
            for_each_index<COUNTERS_PER_WHEEL - 1>([&]<std::size_t J>() __attribute__((always_inline)) {
                constexpr std::size_t tap = distance[J + 1];
                if constexpr (cell + VECTOR_BYTES > tap && cell < tap + range) {
                    bytes ^= load_unaligned<ByteVector>(row + cell - tap);
                }
            });
            store_unaligned(window + cell, bytes);
        });
    });
    for_each_wheel([&]<std::size_t K>() __attribute__((always_inline)) {
        std::uint8_t* const row = state.staged.data() + batch_start[K] - range;
        for (std::size_t v = 0; v < Vectors; ++v) store_unaligned(row + VECTOR_BYTES * v, ByteVector{});
    });
}

// Moves a position that ran below the wheel's start up by L, taking the
// wheel's bytes along, and renews the copies below every position.
[[gnu::always_inline]] inline void end_batch(CipherState& state, Lanes& at)
{
    for_each_wheel([&]<std::size_t K>() __attribute__((always_inline)) {
        std::uint8_t* const wheels = state.wheel_area.data();
        if (at[K] < wheel_start(K)) {
            std::memcpy(wheels + at[K] + WHEEL_LENGTH[K], wheels + at[K], WHEEL_LENGTH[K]);
            at[K] += WHEEL_LENGTH[K];
        }
        std::uint8_t* const sample = wheels + at[K];
        for (std::size_t v = 0; v < WHEEL_BELOW / VECTOR_BYTES; ++v) {
            std::uint8_t* const below = sample - WHEEL_BELOW + VECTOR_BYTES * v;
            store_unaligned(below, load_unaligned<ByteVector>(below + WHEEL_LENGTH[K]));
        }
    });
}

template <bool Combine>
void generate(CipherState& state, std::uint8_t* out, std::size_t count)
{
    Lanes at;
    std::memcpy(&at, state.sample_at.data(), sizeof at);
    Steering steer{state.control, state.repeat_mask, state.out_count};

    while (count > 0) {
        const std::size_t steps = std::min(count, BATCH_STEPS);
        const Lanes batch_start = at;
        // Eight output bytes leave in one 64-bit store. Stored byte by byte
        // they take 0.99 and 1.01 times the time (the figures above): no
        // difference that these runs can show.
        std::size_t n = 0;
        for (; n + 8 <= steps; n += 8) {
            std::uint64_t word = 0;
            for (unsigned shift = 0; shift < 64; shift += 8) {
                word |= std::uint64_t{step(state, at, steer)} << shift;
            }
            if constexpr (Combine) {
                std::uint64_t bytes;
                std::memcpy(&bytes, out + n, sizeof bytes);
                word ^= bytes;
            }
            std::memcpy(out + n, &word, sizeof word);
        }
        for (; n < steps; ++n) {
            const std::uint8_t byte = step(state, at, steer);
            if constexpr (Combine) {
                out[n] ^= byte;
            } else {
                out[n] = byte;
            }
        }
        // A short batch stages fewer changes; the shortest range saves work
        // for single bytes.
        switch ((2 * steps + VECTOR_BYTES - 1) / VECTOR_BYTES) {
        case 1: apply_staged<1>(state, batch_start); break;
        case 2: apply_staged<2>(state, batch_start); break;
        default: apply_staged<BATCH_VECTORS>(state, batch_start); break;
        }
        end_batch(state, at);
        out += steps;
        count -= steps;
    }

    std::memcpy(state.sample_at.data(), &at, sizeof at);
    state.control = steer.control;
    state.repeat_mask = steer.repeat_mask;
    state.out_count = steer.out_count;
}

static_assert(BATCH_VECTORS == 3, "the switch above names every range length");

}  // namespace

std::uint8_t cipher_next_byte(CipherState& state)
{
    std::uint8_t byte;
    generate<false>(state, &byte, 1);
    return byte;
}

void cipher_next_bytes(CipherState& state, std::span<std::uint8_t> out)
{
    generate<false>(state, out.data(), out.size());
}

void cipher_xor_bytes(CipherState& state, std::span<std::uint8_t> bytes)
{
    generate<true>(state, bytes.data(), bytes.size());
}
