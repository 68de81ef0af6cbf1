// The fast keystream generator against the plain reference cipher, on key
// material and call sequences chosen by the input: every byte either form
// gives, and the whole state at the end, must be the reference's.
//
// Input: byte 0 bit 0 chooses where the key material comes from: clear, a
// generator seeded by bytes 1-4; set, the next 1632 bytes themselves (the mix
// block, then the wheel block; zeros past the input's end). The rest is a
// list of calls, each one op byte and, for the block calls, two size bytes
// (little-endian): op bits 0-1 choose cipher_next_byte, cipher_next_bytes,
// cipher_xor_bytes or a new cipher_init (its key from a generator seeded by
// the next four bytes); op bit 2 makes a block short (size modulo 64, where
// the generator's batches begin and end), else the size is taken modulo 5000.
// The bytes combined by cipher_xor_bytes come from the input's position.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cipher/cipher_state_fields.h"
#include "cipher/key_material.h"
#include "cipher/key_schedule.h"
#include "cipher/keystream.h"
#include "testing/reference_cipher_test_support.h"
#include "fuzz_check.h"

namespace {

// Bounds the keystream one input draws, so that each runs in milliseconds.
constexpr std::size_t MOST_BYTES = 1 << 14;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool done() const { return at_ >= size_; }

    // The next byte, 0 past the end.
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

    std::uint32_t seed()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | byte();
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

struct Key {
    MixBlock mix;
    WheelBlock wheel;
};

Key seeded_key(std::uint32_t seed)
{
    std::mt19937 random(seed);
    Key key;
    for (auto& b : key.mix) b = static_cast<std::uint8_t>(random() >> 24);
    for (auto& b : key.wheel) b = static_cast<std::uint8_t>(random() >> 24);
    return key;
}

// Both engines start from the same key material; the regenerated wheel
// blocks must agree as well.
void init_both(CipherState& cipher, ReferenceCipher& reference, const Key& key)
{
    Key fast = key;
    Key plain = key;
    cipher_init(cipher, fast.mix, fast.wheel);
    reference_init(reference, plain.mix, plain.wheel);
    FUZZ_CHECK(fast.wheel == plain.wheel);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input input(data, size);
    CipherState cipher{};
    ReferenceCipher reference;
    if ((input.byte() & 1) == 0) {
        init_both(cipher, reference, seeded_key(input.seed()));
    } else {
        Key key;
        for (auto& b : key.mix) b = input.byte();
        for (auto& b : key.wheel) b = input.byte();
        init_both(cipher, reference, key);
    }

    std::size_t drawn = 0;
    std::vector<std::uint8_t> block;
    while (!input.done() && drawn < MOST_BYTES) {
        const std::uint8_t op = input.byte();
        if ((op & 3) == 0) {
            FUZZ_CHECK(cipher_next_byte(cipher) == reference_next_byte(reference));
            ++drawn;
            continue;
        }
        if ((op & 3) == 3) {
            init_both(cipher, reference, seeded_key(input.seed()));
            continue;
        }
        const unsigned raw = input.byte() | unsigned{input.byte()} << 8;
        const std::size_t count = (op & 4) != 0 ? raw % 64 : raw % 5000;
        block.resize(count);
        for (std::size_t n = 0; n < count; ++n) block[n] = static_cast<std::uint8_t>(drawn + n * 7);
        const std::vector<std::uint8_t> before = block;
        if ((op & 3) == 1) {
            cipher_next_bytes(cipher, block);
        } else {
            cipher_xor_bytes(cipher, block);
        }
        for (std::size_t n = 0; n < count; ++n) {
            const std::uint8_t expected = reference_next_byte(reference);
            FUZZ_CHECK(block[n] == ((op & 3) == 1 ? expected : static_cast<std::uint8_t>(before[n] ^ expected)));
        }
        drawn += count;
    }
    FUZZ_CHECK(state_difference(reference, describe_cipher_state(cipher)).empty());
    return 0;
}
