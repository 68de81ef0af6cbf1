/*
 * Produces a keystream one byte at a time from twelve byte tables and eight wheels, each wheel
 * read through four counters, all held in the caller's ReferenceCipher. The key schedule fills
 * that state and then runs the generator on itself to mix it, so reference_init must come before
 * the first draw unless the state was copied in from the fast engine. Each draw changes wheels,
 * counters, tables and control bytes, which makes the order of steps part of the result. The last
 * two functions copy and compare states, leaving the draw count out of both.
 */
#include "testing/reference_cipher_test_support.h"

#include <sstream>

// Each rule of docs/cipher.md written out as it stands there, cited by its
// number.

namespace {

const int LENGTHS[8] = {251, 229, 199, 181, 163, 139, 113, 101};
// Running sums of LENGTHS: wheel k starts here in the flat block, and the last one ends at 1275 +
// 101 = 1376.
const int OFFSETS[8] = {0, 251, 480, 679, 860, 1023, 1162, 1275};

const std::array<std::uint8_t, 256>& sbox()
{
    // Computed on first use and kept, since reference_sbox searches for every inverse by trial.
    static const std::array<std::uint8_t, 256> table = reference_sbox();
    return table;
}

std::uint8_t gf_multiply(std::uint8_t x, std::uint8_t y)
{
    std::uint8_t product = 0;
    for (int bit = 0; bit < 8; bit++) {
        if (y & 1) product ^= x;
        // The top bit must be read before the shift drops it; 0x80 times 2 shifts to 0 and reduces
        // to 0x1B.
        bool high = x & 0x80;
        x = static_cast<std::uint8_t>(x << 1);
        if (high) x ^= 0x1B;
        y >>= 1;
    }
    return product;
}

std::uint8_t rotate_left(std::uint8_t x, int by)
{
    return static_cast<std::uint8_t>((x << by) | (x >> (8 - by)));
}

// G0.
void step_positions(ReferenceCipher& c, int k)
{
    // Counters run downwards and wrap from 0 to length - 1. A start equal to the length, such as
    // 251, steps to 250 like a start of 0.
    for (int j = 0; j < 4; j++) {
        c.positions[k][j] = static_cast<std::int16_t>(c.positions[k][j] - 1);
        if (c.positions[k][j] < 0) c.positions[k][j] = static_cast<std::int16_t>(LENGTHS[k] - 1);
    }
}

// The byte of wheel k at counter j.
std::uint8_t& wheel_byte(ReferenceCipher& c, int k, int j)
{
    // The modulo matters before the first step, when a counter may still equal the length and has
    // to mean byte 0.
    return c.wheels[k][c.positions[k][j] % LENGTHS[k]];
}

void swap_entries(std::array<std::uint8_t, 256>& table, int x, int y)
{
    std::uint8_t keep = table[x];
    table[x] = table[y];
    table[y] = keep;
}

// X.
void shuffle(std::array<std::uint8_t, 256>& table, int i, int i_stride, int j, int j_stride)
{
    // Both strides must be odd: then i and j each visit all 256 indexes once. Swapping only
    // reorders entries, so a permutation stays one.
    for (int n = 0; n < 256; n++) {
        swap_entries(table, i, sbox()[j]);
        i = (i + i_stride) % 256;
        j = (j + j_stride) % 256;
    }
}

// F1 to F3.
void fill(ReferenceCipher& c, int k, int s)
{
    int pos = s;
    // Odd, so that pos reaches every slot once and none is left unfilled; s = 255 gives (256 %
    // 256) | 1 = 1.
    int stride = ((s + 1) % 256) | 1;
    for (int n = 0; n < 256; n++) {
        c.tables[k][pos] = static_cast<std::uint8_t>(255 - sbox()[n]);
        pos = (pos + stride) % 256;
    }
    shuffle(c.tables[k], (s + 2) % 256, ((s + 3) % 256) | 1, (s + 4) % 256, ((s + 5) % 256) | 1);
}

// R1 to R3.
void reshuffle(ReferenceCipher& c, int k)
{
    // The four draws are separate statements to fix their order, and all precede the shuffle
    // because drawing reads and alters the tables too.
    int i = reference_next_byte(c);
    int i_stride = reference_next_byte(c);
    int j = reference_next_byte(c);
    int j_stride = reference_next_byte(c);
    shuffle(c.tables[k], i, i_stride | 1, j, j_stride | 1);
}

// K3 and K7.
void load(ReferenceCipher& c, const WheelBlock& block)
{
    for (int k = 0; k < 8; k++) {
        for (int n = 0; n < LENGTHS[k]; n++) c.wheels[k][n] = block[OFFSETS[k] + n];
    }
}

// W.
void warm(ReferenceCipher& c)
{
    // One call draws 4 * (256 + 12 * 4) = 1216 bytes.
    for (int pass = 0; pass < 4; pass++) {
        for (int n = 0; n < 256; n++) reference_next_byte(c);
        for (int k = 0; k < 12; k++) reshuffle(c, k);
    }
}

}  // namespace

int reference_wheel_length(int k)
{
    return LENGTHS[k];
}

ReferenceCounterStarts reference_counter_starts()
{
    return {{
        {251, 125, 83, 50},
        {0, 114, 76, 46},
        {199, 99, 66, 41},
        {0, 90, 60, 39},
        {163, 81, 54, 36},
        {0, 69, 46, 32},
        {113, 56, 37, 28},
        {0, 50, 33, 27},
    }};
}

std::array<std::uint8_t, 256> reference_sbox()
{
    std::array<std::uint8_t, 256> table{};
    for (int x = 0; x < 256; x++) {
        std::uint8_t inverse = 0;
        // Zero has no inverse; skipping the search leaves 0, which maps to 0x63. For x = 1 the
        // inverse is 1 and the entry 0x1F ^ 0x63 = 0x7C.
        for (int y = 1; y < 256 && x != 0; y++) {
            if (gf_multiply(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)) == 1) {
                inverse = static_cast<std::uint8_t>(y);
            }
        }
        table[x] = static_cast<std::uint8_t>(inverse ^ rotate_left(inverse, 1) ^
                                             rotate_left(inverse, 2) ^ rotate_left(inverse, 3) ^
                                             rotate_left(inverse, 4) ^ 0x63);
    }
    return table;
}

// K1 passes over 256 bytes 1376 = 5 * 256 + 96 times, so bytes 0 to 95 are XORed six times and end
// unchanged, while 96 to 255 keep one XOR. On return `draws` is 1216 + 1376 + 1216 = 3808.
void reference_init(ReferenceCipher& c, const MixBlock& mix, WheelBlock& wheel,
                    const ReferenceCounterStarts& starts)
{
    c.draws = 0;
    // K1, as the loop whose net effect the rule states.
    for (int i = 0; i < 1376; i++) wheel[i % 256] ^= mix[i % 256];
    // K2.
    for (int k = 0; k < 12; k++) fill(c, k, wheel[100 * k]);
    // K3.
    load(c, wheel);
    // K4.
    c.positions = starts;
    c.repeat_mask = 0x5A;
    c.control = 0xC3;
    c.out_count = 0x17;
    // K5 to K8.
    warm(c);
    // The new bytes go to the caller's block, so the generator keeps running on the old wheels
    // until all 1376 are drawn. Counters and tables carry on without a reset.
    for (int i = 0; i < 1376; i++) wheel[i] = reference_next_byte(c);
    load(c, wheel);
    warm(c);
}

std::uint8_t reference_next_byte(ReferenceCipher& c)
{
    // G1.
    std::uint8_t sample[8];
    for (int k = 0; k < 8; k++) sample[k] = wheel_byte(c, k, 0);

    // G2.
    for (int k = 0; k < 8; k++) {
        // The sample of the wheel before, with wheel 0 taking that of wheel 7. All samples were
        // read before any wheel changed, so the order of wheels does not affect them.
        std::uint8_t q = sample[(k + 7) % 8];
        std::array<std::uint8_t, 256>& table = c.tables[k];
        step_positions(c, k);                   // G2.1
        std::uint8_t e = table[q] ^ sample[k];  // G2.2
        for (int j = 1; j <= 3; j++) wheel_byte(c, k, j) ^= e;  // G2.3
        if (c.repeat_mask & (1 << k)) {         // G2.4
            // Counter 0 has moved, so this reads a new wheel byte, including any change the XORs
            // just above made to it.
            e = wheel_byte(c, k, 0) ^ table[q];
            step_positions(c, k);
            for (int j = 1; j <= 3; j++) wheel_byte(c, k, j) ^= e;
        }
    }

    // G3.
    int v = c.control;
    // An odd stride makes `order` a permutation of 0 to 7. Control 0xC3 gives stride 7, start 0
    // and swap index 6: 0 7 6 5 4 3 2 1 becomes 2 7 6 5 4 3 0 1.
    int stride = 2 * (v & 3) + 1;
    int start = (v >> 2) & 7;
    int swap_index = v >> 5;
    int order[8];
    for (int i = 0; i < 8; i++) order[i] = (start + i * stride) & 7;
    int first = order[0];
    order[0] = order[swap_index];
    order[swap_index] = first;
    std::uint8_t S[8];
    for (int i = 0; i < 8; i++) S[i] = sample[order[i]];

    // G4.
    c.control = c.tables[8][S[7]];
    // Both values take effect at the next byte; this one has already used the old mask and
    // control.
    c.repeat_mask = c.tables[8][S[1]];

    // G5.
    int t = c.tables[9][S[2]];
    int a = c.tables[9][S[3]];
    int b = c.tables[9][S[4]];
    if (a == b) b = (b + sbox()[255 - t] + c.out_count) % 256;
    // The sum is cut to a byte before the modulo 12: t = 250 with out_count = 10 gives 4, where
    // 260 % 12 would give 8.
    int chosen = ((t + c.out_count) % 256) % 12;
    // The chosen table can be 10 or 11, so this swap has to come before the lookups of G6.
    swap_entries(c.tables[chosen], a, b);

    // G6.
    t = c.tables[10][S[5]];
    a = c.tables[10][S[6]];
    b = c.tables[10][S[0]];
    if (t == a) a = (a + (sbox()[t] ^ c.out_count)) % 256;
    // The swap precedes the output lookup, which sees it when b equals t or a.
    swap_entries(c.tables[11], t, a);
    std::uint8_t result = c.tables[11][b];
    c.out_count = static_cast<std::uint8_t>((c.out_count + 1) % 256);
    c.draws++;
    return result;
}

ReferenceCipher reference_copy_of(const CipherStateFields& state)
{
    // Starts zeroed, so `draws` is 0 and wheel bytes past each length stay 0.
    ReferenceCipher c;
    c.out_count = state.out_count;
    for (int k = 0; k < 12; k++) {
        for (int x = 0; x < 256; x++) c.tables[k][x] = state.tables[k][x];
    }
    for (int k = 0; k < 8; k++) {
        for (int j = 0; j < 4; j++) c.positions[k][j] = state.positions[k][j];
        for (int n = 0; n < LENGTHS[k]; n++) c.wheels[k][n] = state.wheels[OFFSETS[k] + n];
    }
    c.control = state.control;
    c.repeat_mask = state.repeat_mask;
    return c;
}

std::string state_difference(const ReferenceCipher& c, const CipherStateFields& state)
{
    std::ostringstream out;
    if (c.out_count != state.out_count) {
        out << "out_count " << int(c.out_count) << " != " << int(state.out_count);
        return out.str();
    }
    if (c.control != state.control) {
        out << "control " << int(c.control) << " != " << int(state.control);
        return out.str();
    }
    if (c.repeat_mask != state.repeat_mask) {
        out << "repeat_mask " << int(c.repeat_mask) << " != " << int(state.repeat_mask);
        return out.str();
    }
    for (int k = 0; k < 12; k++) {
        for (int x = 0; x < 256; x++) {
            if (c.tables[k][x] != state.tables[k][x]) {
                out << "tables[" << k << "][" << x << "] " << int(c.tables[k][x])
                    << " != " << int(state.tables[k][x]);
                return out.str();
            }
        }
    }
    for (int k = 0; k < 8; k++) {
        for (int j = 0; j < 4; j++) {
            // Compared modulo the length, so 251 and 0 on wheel 0 count as equal; the message
            // shows the unreduced values.
            if (c.positions[k][j] % LENGTHS[k] != state.positions[k][j] % LENGTHS[k]) {
                out << "positions[" << k << "][" << j << "] " << c.positions[k][j]
                    << " != " << state.positions[k][j];
                return out.str();
            }
        }
        for (int n = 0; n < LENGTHS[k]; n++) {
            if (c.wheels[k][n] != state.wheels[OFFSETS[k] + n]) {
                out << "wheel " << k << " byte " << n << " " << int(c.wheels[k][n])
                    << " != " << int(state.wheels[OFFSETS[k] + n]);
                return out.str();
            }
        }
    }
    return {};
}
