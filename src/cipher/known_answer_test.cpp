// Fixed keystreams of fixed key material: any change to a rule or constant of
// the cipher shows here. The first two 16-byte vectors are given with the
// format; the others were produced by the plain reference implementation once
// it reproduced those two.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cipher/key_schedule.h"
#include "cipher/keystream.h"
#include "testing/cipher_test_support.h"

namespace {

// Builds key material by formula, runs cipher_init on it and compares the outcome, as hex text,
// with stored strings. Two parameterised suites share make_key and hex: one skips to an offset in
// the keystream and compares the bytes from there, the other compares both ends of the wheel block
// once cipher_init has rewritten it. Each test makes its own state and key, so the tests depend on
// no order among themselves.
enum class Key { zero, affine, mixed };

KeyMaterial make_key(Key key)
{
    KeyMaterial k;
    for (std::size_t n = 0; n < k.mix.size(); ++n) {
        // The cast keeps the value modulo 256: for the mixed key, n = 10 gives 100 + 165 = 265,
        // stored as 9.
        k.mix[n] = key == Key::zero     ? 0
                   : key == Key::affine ? static_cast<std::uint8_t>(7 * n + 3)
                                        : static_cast<std::uint8_t>(n * n + 0xA5);
    }
    // The index starts again at 0, so the affine key's two blocks begin with the same bytes 3, 10,
    // 17, while the mixed key uses another formula here: n = 20 gives 260 ^ 2 = 262, stored as 6.
    for (std::size_t n = 0; n < k.wheel.size(); ++n) {
        k.wheel[n] = key == Key::zero     ? 0
                     : key == Key::affine ? static_cast<std::uint8_t>(7 * n + 3)
                                          : static_cast<std::uint8_t>((13 * n) ^ (n >> 3));
    }
    return k;
}

std::string hex(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes) {
        // High digit first and always two digits per byte, so 0x05 becomes "05" and the text
        // length stays twice the byte count.
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

struct KeystreamVector {
    const char* name;
    Key key;
    // Equals the number of bytes the test draws and drops before it compares.
    std::size_t first;  // index of the first byte after cipher_init, from 0
    const char* bytes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; a failure then shows the case's name.
void PrintTo(const KeystreamVector& vector, std::ostream* out)
{
    *out << vector.name;
}

// Adjacent literals join into one string, so the 0_to_63 cases hold 128 digits for 64 bytes. Names
// become test name suffixes: letters, digits and underscores only, unique within the suite.
const KeystreamVector KEYSTREAM_VECTORS[] = {
    {"zero_given", Key::zero, 0, "bb05df5c2df93d3d8c6f3b91ec322cca"},
    {"affine_given", Key::affine, 0, "09bf72fb1bb50c13f905b281608da88a"},
    {"zero_0_to_63", Key::zero, 0,
     "bb05df5c2df93d3d8c6f3b91ec322cca11fadb534bcc08e1c857dc8f73c46153"
     "c868377a5ed2cfe5b9ce6c9561303945c4742880a5a02b8da66067abab372073"},
    {"affine_0_to_63", Key::affine, 0,
     "09bf72fb1bb50c13f905b281608da88a58e6475dbc037f105dc1582291320aad"
     "1678c85bb7a425af4c42a36f910bb36cea4af2ea8b177da04c8e57637e3738d7"},
    {"mixed_0_to_63", Key::mixed, 0,
     "b903ccef7ee2e9e8d1f722c5ef68c9950438fe636f09fe90398818629e0a1b69"
     "06ab8b571e30751e88338c0167c65f65f529eaba6bcefabac0487cf7bde5a106"},
    {"zero_from_1000000", Key::zero, 1000000,
     "7e53bae75f17a60fe2b70c38a0e322f6ba2c6412b04bcb2faa86493fbd0d716d"},
    {"affine_from_1000000", Key::affine, 1000000,
     "51cef7ecaaa96e8c3e2870130b572342d1f752b54d1b556c18ffcfb961c20654"},
    {"mixed_from_1000000", Key::mixed, 1000000,
     "b09de2b98609730638515d120c0c880de2653ef3172466b453a3e67b3e455594"},
};

class KeystreamKnownAnswer : public testing::TestWithParam<KeystreamVector> {};

TEST_P(KeystreamKnownAnswer, MatchesAfterInit)
{
    CipherState cipher{};
    const KeystreamVector& vector = GetParam();
    KeyMaterial key = make_key(vector.key);
    cipher_init(cipher, key.mix, key.wheel);
    // Drawn one byte per call, so every batch of the generator is a single step here.
    for (std::size_t n = 0; n < vector.first; ++n) cipher_next_byte(cipher);
    // The expected text sets how many bytes are drawn: 32 digits ask for 16 bytes.
    std::vector<std::uint8_t> bytes(std::string(vector.bytes).size() / 2);
    for (auto& b : bytes) b = cipher_next_byte(cipher);
    EXPECT_EQ(hex(bytes), vector.bytes);
}

INSTANTIATE_TEST_SUITE_P(Vectors, KeystreamKnownAnswer, testing::ValuesIn(KEYSTREAM_VECTORS),
                         [](const auto& info) { return std::string(info.param.name); });

// What cipher_init leaves in the caller's wheel block: the regenerated wheel
// bytes, first and last 32.
struct WheelBlockVector {
    const char* name;
    Key key;
    const char* head;
    const char* tail;
};

void PrintTo(const WheelBlockVector& vector, std::ostream* out)
{
    *out << vector.name;
}

const WheelBlockVector WHEEL_BLOCK_VECTORS[] = {
    {"zero", Key::zero, "d6181546f0aace3728c1baa94ab36fabc66d0e2744fcfeb5b661b13638e689ae",
     "d739486a3829bb3f27a69fb5b59fe33956d7f15e6eec00f66da940d13ee55efb"},
    {"affine", Key::affine, "8700e8fef6552a2cb6202aa0672034a343fa386aa0121507f322526d3b8f957b",
     "c4174d42abf6992d3a77cce279730c0cb3418589346059f9499e55119bd01e20"},
    {"mixed", Key::mixed, "c581749011bf754a8c31729aea9fcf2d535bd84003ebfd83bb42a52e9ddcca41",
     "53bd95dcdb9a42c18b19ba937382132c34754194245a4bd12592c31087127574"},
};

class WheelBlockKnownAnswer : public testing::TestWithParam<WheelBlockVector> {};

TEST_P(WheelBlockKnownAnswer, HoldsRegeneratedBytesAfterInit)
{
    CipherState cipher{};
    const WheelBlockVector& vector = GetParam();
    KeyMaterial key = make_key(vector.key);
    cipher_init(cipher, key.mix, key.wheel);
    // Must follow cipher_init, which replaces the bytes make_key put there; no keystream byte is
    // drawn, so this checks key setup alone.
    EXPECT_EQ(hex({key.wheel.begin(), key.wheel.begin() + 32}), vector.head);
    EXPECT_EQ(hex({key.wheel.end() - 32, key.wheel.end()}), vector.tail);
}

INSTANTIATE_TEST_SUITE_P(Vectors, WheelBlockKnownAnswer, testing::ValuesIn(WHEEL_BLOCK_VECTORS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
