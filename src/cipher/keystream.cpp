#include "cipher/keystream.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "cipher/cipher_state.h"
#include "cipher/fixed_permutation.h"
#include "cipher/selection_order.h"

namespace {

// All 32 counters as one vector, in the order of CipherState::positions, so
// that stepping them costs a handful of vector instructions instead of 64
// scalar wrap-arounds. Only lane-wise arithmetic and shifts are used: the
// compilers split those into native vector instructions, but not comparisons
// on vectors this wide.
constexpr std::size_t COUNTER_LANES = WHEEL_COUNT * COUNTERS_PER_WHEEL;
using CounterLanes = std::int16_t __attribute__((vector_size(2 * COUNTER_LANES)));
using UnsignedLanes = std::uint16_t __attribute__((vector_size(2 * COUNTER_LANES)));
static_assert(sizeof(CounterLanes) == sizeof(CipherState::positions));

using LaneValues = std::array<std::uint16_t, COUNTER_LANES>;

constexpr LaneValues lane_values(auto value_of_wheel)
{
    LaneValues lanes{};
    for (std::size_t lane = 0; lane < COUNTER_LANES; ++lane) {
        lanes[lane] = static_cast<std::uint16_t>(value_of_wheel(lane / COUNTERS_PER_WHEEL));
    }
    return lanes;
}

constexpr LaneValues LANE_LENGTH = lane_values([](std::size_t k) { return WHEEL_LENGTH[k]; });
// Multiplying the repeat mask by 2^(15 - k) moves bit k into the sign bit.
constexpr LaneValues LANE_REPEAT_FACTOR = lane_values([](std::size_t k) { return 1U << (15 - k); });

// Vectors move in and out through memcpy rather than by value: wide vectors
// passed by value have no stable calling convention.
template <class To, class From>
void copy_bits(To& to, const From& from)
{
    static_assert(sizeof(To) == sizeof(From));
    std::memcpy(&to, &from, sizeof to);
}

// Adds `minus_by` (lanes 0 or -1) to every counter and wraps -1 round to
// length - 1. Counters lie in 0 to length - 1 (cipher_init normalises a start
// value equal to the length), so one correction suffices and the reads need
// no modulo.
void step_back(CounterLanes& counters, const CounterLanes& minus_by, const CounterLanes& length)
{
    counters += minus_by;
    counters += (counters >> 15) & length;
}

// Applies wheel[at] ^= e and then the repeat step's wheel[at - 1] ^= e_again
// (the same tap stepped once more; e_again is 0 when the wheel steps only
// once) as one 16-bit read-modify-write of the two adjacent bytes. Only when
// the tap sits at 0 does the second write wrap round to the wheel's end.
inline void xor_tap(std::uint8_t* wheel, std::size_t at, std::uint8_t e, std::uint8_t e_again,
                    std::size_t length)
{
    if (at == 0) [[unlikely]] {
        wheel[0] ^= e;
        wheel[length - 1] ^= e_again;
        return;
    }
    const std::array<std::uint8_t, 2> change = {e_again, e};
    std::uint16_t change_bits;
    copy_bits(change_bits, change);
    std::uint16_t bits;
    std::memcpy(&bits, wheel + at - 1, sizeof bits);
    bits ^= change_bits;
    std::memcpy(wheel + at - 1, &bits, sizeof bits);
}

// Wheel K's writes, given its counters after the first stepping. The repeat
// step's read of the stepped sample position may come first: the taps never
// meet the sample position, so the first writes cannot change that byte. The
// repeat writes are always done, with 0 when the bit is clear: the mask is
// random, so a branch would mispredict half the time.
template <std::size_t K>
inline void step_wheel(CipherState& state, std::uint8_t sample, std::uint8_t substituted,
                       unsigned repeat_mask, const UnsignedLanes& first)
{
    constexpr std::size_t lane = K * COUNTERS_PER_WHEEL;
    std::uint8_t* const wheel = state.wheels.data() + WHEEL_OFFSET[K];
    const auto again = static_cast<std::uint8_t>(-static_cast<int>((repeat_mask >> K) & 1U));
    const auto e = static_cast<std::uint8_t>(substituted ^ sample);
    const auto e_again = static_cast<std::uint8_t>((wheel[first[lane]] ^ substituted) & again);
    xor_tap(wheel, first[lane + 1], e, e_again, WHEEL_LENGTH[K]);
    xor_tap(wheel, first[lane + 2], e, e_again, WHEEL_LENGTH[K]);
    xor_tap(wheel, first[lane + 3], e, e_again, WHEEL_LENGTH[K]);
}

// The chosen table of the exchange stage for every value of t + out_count
// (taken modulo 256 first).
constexpr std::array<std::uint8_t, 256> TABLE_OF_SUM = [] {
    std::array<std::uint8_t, 256> table{};
    for (std::size_t sum = 0; sum < table.size(); ++sum) {
        table[sum] = static_cast<std::uint8_t>(sum % TABLE_COUNT);
    }
    return table;
}();

inline void exchange(SubstitutionTable& table, std::uint8_t x, std::uint8_t y)
{
    std::swap(table[x], table[y]);
}

// The next control and repeat mask, the table exchange and the output byte.
// Reads only tables 8 to 11 and the samples, packed one per byte in
// `samples` (wheel k in bits 8k to 8k + 7).
inline std::uint8_t output_stage(CipherState& state, std::uint64_t samples, std::uint8_t control)
{
    const SelectionOrder& order = SELECTION_ORDER[control];
    const auto s = [&](std::size_t stage) {
        return static_cast<std::uint8_t>(samples >> (8 * order[stage]));
    };
    const std::uint8_t out_count = state.out_count;

    state.control = state.tables[8][s(7)];
    state.repeat_mask = state.tables[8][s(1)];

    {
        const SubstitutionTable& table9 = state.tables[9];
        const std::uint8_t t = table9[s(2)];
        const std::uint8_t a = table9[s(3)];
        std::uint8_t b = table9[s(4)];
        if (a == b) b = static_cast<std::uint8_t>(b + fixed_permutation[255 - t] + out_count);
        exchange(state.tables[TABLE_OF_SUM[static_cast<std::uint8_t>(t + out_count)]], a, b);
    }

    // Read after the exchange above, which may have hit table 10 or 11.
    const SubstitutionTable& table10 = state.tables[10];
    const std::uint8_t t = table10[s(5)];
    std::uint8_t a = table10[s(6)];
    const std::uint8_t b = table10[s(0)];
    if (t == a) a = static_cast<std::uint8_t>(a + (fixed_permutation[t] ^ out_count));
    exchange(state.tables[11], t, a);
    state.out_count = static_cast<std::uint8_t>(out_count + 1);
    return state.tables[11][b];
}

}  // namespace

std::uint8_t cipher_next_byte()
{
    CipherState& state = cipher_state;
    // Both steer this call only; the output stage stores their successors.
    const unsigned repeat_mask = state.repeat_mask;
    const std::uint8_t control = state.control;

    CounterLanes counters;
    copy_bits(counters, state.positions);
    // Unsigned copies: the counters are non-negative and zero-extend for free
    // as indexes.
    UnsignedLanes start;
    copy_bits(start, counters);
    std::array<std::uint8_t, WHEEL_COUNT> sample;
    std::uint64_t packed = 0;
    for (std::size_t k = 0; k < WHEEL_COUNT; ++k) {
        sample[k] = state.wheels[WHEEL_OFFSET[k] + start[k * COUNTERS_PER_WHEEL]];
        packed |= std::uint64_t{sample[k]} << (8 * k);
    }

    // The wheel steps read tables 0 to 7 before the exchange stage may change
    // one of them; beyond that the output stage touches only tables and the
    // wheel writes only wheels and counters. So the output stage runs here,
    // ahead of the wheel writes, with the same result: its long chain of
    // dependent reads then overlaps the independent wheel work.
    std::array<std::uint8_t, WHEEL_COUNT> substituted;
    for (std::size_t k = 0; k < WHEEL_COUNT; ++k) {
        substituted[k] = state.tables[k][sample[(k + WHEEL_COUNT - 1) % WHEEL_COUNT]];
    }
    const std::uint8_t result = output_stage(state, packed, control);

    CounterLanes length;
    copy_bits(length, LANE_LENGTH);
    UnsignedLanes repeat_factor;
    copy_bits(repeat_factor, LANE_REPEAT_FACTOR);
    const UnsignedLanes repeat_sign =
        (UnsignedLanes{} + static_cast<std::uint16_t>(repeat_mask)) * repeat_factor;
    CounterLanes repeat_minus;
    copy_bits(repeat_minus, repeat_sign);
    repeat_minus >>= 15;

    step_back(counters, CounterLanes{} - 1, length);
    UnsignedLanes first;
    copy_bits(first, counters);
    step_back(counters, repeat_minus, length);
    copy_bits(state.positions, counters);

    [&]<std::size_t... K>(std::index_sequence<K...>) {
        (step_wheel<K>(state, sample[K], substituted[K], repeat_mask, first), ...);
    }(std::make_index_sequence<WHEEL_COUNT>{});
    return result;
}
