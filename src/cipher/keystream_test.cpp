#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "cipher/cipher_state_fields.h"
#include "cipher/key_schedule.h"
#include "cipher/keystream.h"
#include "cipher/start_values.h"
#include "testing/cipher_test_support.h"

namespace {

// One call on a hand-made state: every table the identity and every byte of
// wheel k equal to wheel_value[k], so that each stage's input names the wheel
// it came from and each exchange shows as a pair of swapped entries.
struct Exchange {
    int table;
    std::uint8_t x;
    std::uint8_t y;
};

struct OneCallCase {
    const char* name;
    std::uint8_t control;
    std::uint8_t out_count;
    std::array<std::uint8_t, WHEEL_COUNT> wheel_value;
    std::uint8_t result;
    std::uint8_t next_control;
    std::uint8_t next_repeat_mask;
    std::vector<Exchange> exchanges;  // in the order they happen
};

void PrintTo(const OneCallCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr std::array<std::uint8_t, WHEEL_COUNT> DISTINCT = {0x10, 0x21, 0x32, 0x43,
                                                            0x54, 0x65, 0x76, 0x87};

std::array<std::uint8_t, WHEEL_COUNT> with(std::size_t wheel, std::uint8_t value)
{
    auto values = DISTINCT;
    values[wheel] = value;
    return values;
}

SubstitutionTable identity()
{
    SubstitutionTable table;
    for (std::size_t x = 0; x < table.size(); ++x) table[x] = static_cast<std::uint8_t>(x);
    return table;
}

// With control 0 the stages take wheels 0..7 in turn: control from wheel 7,
// repeat mask from wheel 1, the table exchange from wheels 2, 3, 4 (chosen
// table, entry, entry), the output from wheels 5, 6 (exchanged entries of
// table 11) and 0 (read entry).
const OneCallCase ONE_CALL_CASES[] = {
    // (0x32 + 0xFE) mod 256 = 0x30 picks table 0; without the byte reduction
    // it would be table 4.
    {"control_0", 0x00, 0xFE, DISTINCT, 0x10, 0x87, 0x21, {{0, 0x43, 0x54}, {11, 0x65, 0x76}}},
    // Order 0, 6, 5, 4, 3, 2, 1, 7.
    {"control_255", 0xFF, 0x9B, DISTINCT, 0x10, 0x87, 0x76, {{0, 0x54, 0x43}, {11, 0x32, 0x21}}},
    // Stride 5, start 3, swap index 3: order 2, 0, 5, 3, 7, 4, 1, 6.
    {"control_6E", 0x6E, 0x9B, DISTINCT, 0x32, 0x76, 0x10, {{0, 0x43, 0x87}, {11, 0x54, 0x21}}},
    // Entries equal: b = 0x43 + fixed_permutation[0xCD] (0xBD) + 0xFE.
    {"exchange_collision", 0x00, 0xFE, with(4, 0x43), 0x10, 0x87, 0x21,
     {{0, 0x43, 0xFE}, {11, 0x65, 0x76}}},
    // 0xBD + 0x43 = 0 modulo 256: table 9 stays as it was.
    {"exchange_collision_adjusted_by_0", 0x00, 0x43, with(4, 0x43), 0x10, 0x87, 0x21,
     {{11, 0x65, 0x76}}},
    // Entries equal: a = 0x65 + (fixed_permutation[0x65] (0x4D) XOR 0xFE).
    {"output_collision", 0x00, 0xFE, with(6, 0x65), 0x10, 0x87, 0x21,
     {{0, 0x43, 0x54}, {11, 0x65, 0x18}}},
    // fixed_permutation[0x65] XOR out_count = 0: table 11 stays as it was.
    {"output_collision_adjusted_by_0", 0x00, 0x4D, with(6, 0x65), 0x10, 0x87, 0x21,
     {{7, 0x43, 0x54}}},
    // The read entry is one of the two just exchanged.
    {"output_reads_exchanged_entry", 0x00, 0xFE,
     {0x18, 0x21, 0x32, 0x43, 0x54, 0x65, 0x65, 0x87}, 0x65, 0x87, 0x21,
     {{0, 0x43, 0x54}, {11, 0x65, 0x18}}},
    // Table 10 exchanged first, so the output stage reads 0x54 where wheel 5
    // gives 0x43.
    {"exchange_hits_table_10", 0x00, 0x08, with(5, 0x43), 0x10, 0x87, 0x21,
     {{10, 0x43, 0x54}, {11, 0x54, 0x76}}},
    // Table 8 was read before its exchange: control from the old entry.
    {"exchange_hits_table_8", 0x00, 0x06, with(7, 0x43), 0x10, 0x43, 0x21,
     {{8, 0x43, 0x54}, {11, 0x65, 0x76}}},
    {"exchange_hits_table_11", 0x00, 0x09, with(5, 0x43), 0x10, 0x87, 0x21,
     {{11, 0x43, 0x54}, {11, 0x43, 0x76}}},
};

class OneCall : public testing::TestWithParam<OneCallCase> {};

TEST_P(OneCall, FeedsStagesAndExchangesAsExpected)
{
    CipherState cipher{};
    const OneCallCase& c = GetParam();
    CipherStateFields state{};
    for (auto& table : state.tables) table = identity();
    for (std::size_t k = 0; k < WHEEL_COUNT; ++k) {
        for (std::size_t n = 0; n < WHEEL_LENGTH[k]; ++n) {
            state.wheels[WHEEL_OFFSET[k] + n] = c.wheel_value[k];
        }
        state.positions[k] = COUNTER_START[k];
    }
    state.control = c.control;
    state.repeat_mask = 0;
    state.out_count = c.out_count;
    ASSERT_TRUE(load_cipher_state(cipher, state));

    EXPECT_EQ(cipher_next_byte(cipher), c.result);
    const CipherStateFields after = describe_cipher_state(cipher);
    EXPECT_EQ(after.control, c.next_control);
    EXPECT_EQ(after.repeat_mask, c.next_repeat_mask);
    EXPECT_EQ(after.out_count, static_cast<std::uint8_t>(c.out_count + 1));

    std::array<SubstitutionTable, TABLE_COUNT> expected;
    for (auto& table : expected) table = identity();
    for (const Exchange& e : c.exchanges) std::swap(expected[e.table][e.x], expected[e.table][e.y]);
    for (std::size_t k = 0; k < TABLE_COUNT; ++k) {
        EXPECT_EQ(after.tables[k], expected[k]) << "table " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OneCall, testing::ValuesIn(ONE_CALL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The repeat mask found at the start of a call decides per wheel whether its
// counters move back by one or by two.
class RepeatMask : public testing::TestWithParam<std::uint8_t> {};

TEST_P(RepeatMask, MovesCountersBackByOneOrTwo)
{
    CipherState cipher{};
    const std::uint8_t mask = GetParam();
    KeyMaterial key = random_key(mask);
    cipher_init(cipher, key.mix, key.wheel);
    cipher.repeat_mask = mask;
    const auto before = describe_cipher_state(cipher).positions;
    cipher_next_byte(cipher);
    const auto after = describe_cipher_state(cipher).positions;
    for (std::size_t k = 0; k < WHEEL_COUNT; ++k) {
        const int length = static_cast<int>(WHEEL_LENGTH[k]);
        const int moved = (mask >> k & 1) ? 2 : 1;
        for (std::size_t j = 0; j < COUNTERS_PER_WHEEL; ++j) {
            EXPECT_EQ(after[k][j], (before[k][j] - moved + length) % length)
                << "wheel " << k << " counter " << j;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Masks, RepeatMask, testing::Values(0x00, 0xFF, 0xA5, 0x5A),
                         [](const testing::TestParamInfo<std::uint8_t>& info) {
                             constexpr const char* DIGITS = "0123456789ABCDEF";
                             return std::string("mask_") + DIGITS[info.param >> 4] + DIGITS[info.param & 15];
                         });

bool is_permutation(const SubstitutionTable& table)
{
    std::array<bool, 256> seen{};
    for (std::uint8_t v : table) seen[v] = true;
    for (bool s : seen) {
        if (!s) return false;
    }
    return true;
}

// Exchanges keep the multiset of entries, so a single check at the end would
// catch any lost entry; the intermediate checks only narrow down when.
TEST(Keystream, TablesStayPermutationsOverManyCalls)
{
    CipherState cipher{};
    KeyMaterial key = random_key(7);
    cipher_init(cipher, key.mix, key.wheel);
    for (int round = 0; round < 20; ++round) {
        for (int n = 0; n < 10000; ++n) cipher_next_byte(cipher);
        const CipherStateFields state = describe_cipher_state(cipher);
        for (std::size_t k = 0; k < TABLE_COUNT; ++k) {
            ASSERT_TRUE(is_permutation(state.tables[k])) << "table " << k << " round " << round;
        }
    }
}

// The generator reads the staging rows a little beyond the part a batch
// wrote and counts on zeros there: between calls no change may be left over,
// wherever the calls of every size left the positions.
TEST(Keystream, StagingRowsAreClearBetweenCalls)
{
    CipherState cipher{};
    KeyMaterial key = random_key(11);
    cipher_init(cipher, key.mix, key.wheel);
    std::vector<std::uint8_t> block(4096);
    for (std::size_t size : {1U, 2U, 23U, 24U, 25U, 47U, 48U, 49U, 4096U, 3U, 1000U}) {
        cipher_next_bytes(cipher, std::span(block).first(size));
        const auto left = std::find_if(cipher.staged.begin(), cipher.staged.end(),
                                       [](std::uint8_t byte) { return byte != 0; });
        ASSERT_EQ(left, cipher.staged.end())
            << "after a call of " << size << " bytes, at " << (left - cipher.staged.begin());
    }
}

}  // namespace
