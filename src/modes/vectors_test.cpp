// docs/vectors.json against the engine: each keystream from its two blocks,
// each key file from make_key_file, each crypted file from the header and
// body steps with its offsets, from encrypt_file given those offsets as its
// random words, and back through decrypt_file. The
// keystreams and key files are checked against the plain reference cipher
// as well, so the file also pins the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "cipher/key_material.h"
#include "cipher/cipher.h"
#include "format/base_name.h"
#include "format/crypted_header.h"
#include "format/expand_authentication.h"
#include "modes/decrypt_file.h"
#include "modes/encrypt_file.h"
#include "system/given_random_source.h"
#include "testing/crypt_test_files.h"
#include "testing/reference_cipher_test_support.h"
#include "testing/vectors_test_support.h"
#include "testing/printed_modes_testing.h"

namespace {

// Just enough JSON for the vectors: objects, arrays, texts and unsigned
// numbers.
struct Json {
    // read_value sets no kind for a number, so this default is what marks one.
    enum class Kind { object, array, text, number } kind = Kind::number;
    // Runs parallel to `values`: the value of names[i] is values[i]. It stays empty for an array,
    // a text and a number.
    std::vector<std::string> names;  // of an object's members, in order
    std::vector<Json> values;        // an object's members or an array's items
    std::string text;
    std::uint64_t number = 0;

    // Looks a member up by a linear search in file order, so of two members with one name the
    // first is found. A missing name throws instead of giving an empty value, so a misspelt or
    // dropped member fails the test that asks for it. The reference points into this object and
    // lives as long as it does.
    const Json& operator[](const std::string& name) const
    {
        const auto at = std::find(names.begin(), names.end(), name);
        if (kind != Kind::object || at == names.end()) throw std::runtime_error("no member " + name);
        return values[static_cast<std::size_t>(at - names.begin())];
    }
};

// A recursive-descent reader over one text, with `at_` as its only cursor. Each read_ method
// starts at or before its item and leaves `at_` just behind it; anything it does not know throws,
// with the byte position. An object reads one document, since nothing sets the cursor back.
class JsonReader {
public:
    explicit JsonReader(std::string text) : text_(std::move(text)) {}

    Json document()
    {
        Json value = read_value();
        // read_value stops right behind the value, so a final line end must be skipped before the
        // end of the text can be checked.
        skip_blanks();
        if (at_ != text_.size()) fail("text after the document");
        return value;
    }

private:
    [[noreturn]] void fail(const std::string& what) const
    {
        throw std::runtime_error("vectors.json, byte " + std::to_string(at_) + ": " + what);
    }

    void skip_blanks()
    {
        while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos) ++at_;
    }

    // Looks at the next byte that is not blank without taking it: `at_` then stands on that byte,
    // and the caller steps over it.
    char next()
    {
        skip_blanks();
        if (at_ == text_.size()) fail("unexpected end");
        return text_[at_];
    }

    void expect(char c)
    {
        if (next() != c) fail(std::string("expected ") + c);
        ++at_;
    }

    // Blanks are skipped only before the opening quote; inside the text each byte counts. Bytes
    // above 0x7F pass through unchanged.
    std::string read_text()
    {
        expect('"');
        std::string result;
        while (at_ < text_.size() && text_[at_] != '"') {
            char c = text_[at_++];
            if (c == '\\') {
                if (at_ == text_.size()) fail("cut escape");
                const char escaped = text_[at_++];
                if (escaped == 'u') {
                    if (at_ + 4 > text_.size()) fail("cut escape");
                    const unsigned code = std::stoul(text_.substr(at_, 4), nullptr, 16);
                    if (code > 0xFF) fail("escape beyond one byte");
                    c = static_cast<char>(code);
                    at_ += 4;
                } else if (escaped == '"' || escaped == '\\' || escaped == '/') {
                    c = escaped;
                } else {
                    fail("unknown escape");
                }
            }
            result += c;
        }
        // The loop ends at a quote or at the end of the text; in the second case this reports
        // "unexpected end".
        expect('"');
        return result;
    }

    // Calls itself for the items of objects and arrays. Signs, fractions, true, false and null are
    // not read: "-1" fails at its first byte, and "1.5" gives 1 and then fails in the caller,
    // which finds a point where a comma or an end belongs.
    Json read_value()
    {
        Json value;
        const char c = next();
        if (c == '{' || c == '[') {
            value.kind = c == '{' ? Json::Kind::object : Json::Kind::array;
            const char close = c == '{' ? '}' : ']';
            ++at_;
            // An empty object or array has to be settled before the loop, which reads at least one
            // item. For the same reason a comma before the closing bracket is an error: after it,
            // another item must follow.
            if (next() == close) {
                ++at_;
                return value;
            }
            for (;;) {
                if (value.kind == Json::Kind::object) {
                    // Pushed before its value is read, and each name is followed by exactly one
                    // value, which keeps the two lists in step.
                    value.names.push_back(read_text());
                    expect(':');
                }
                value.values.push_back(read_value());
                if (next() == close) break;
                expect(',');
            }
            ++at_;
        } else if (c == '"') {
            value.kind = Json::Kind::text;
            value.text = read_text();
        } else if (c >= '0' && c <= '9') {
            // Reads text_ directly, because next() would skip blanks and join "1 2" into 12. For
            // "407" the number goes 4, 40, 407.
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
                value.number = value.number * 10 + static_cast<unsigned>(text_[at_++] - '0');
            }
        } else {
            fail("unexpected character");
        }
        return value;
    }

    std::string text_;
    std::size_t at_ = 0;
};

// Reads and parses the file at the first call and keeps the result until the program ends, so
// references into it stay valid across tests. If reading throws, the static stays unset and the
// next call tries again.
const Json& vectors()
{
    static const Json document = [] {
        // Binary, so that the byte positions in the reader's errors are those of the file on every
        // system.
        std::ifstream in(ORVAN_VECTORS_FILE, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " ORVAN_VECTORS_FILE);
        return JsonReader(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()))
            .document();
    }();
    return document;
}

// An empty text must give empty bytes, not an error: the vector with an empty plain file depends
// on it.
Bytes hex(const Json& value)
{
    const auto bytes = bytes_of_hex(value.text);
    if (value.kind != Json::Kind::text || !bytes) throw std::runtime_error("not lower-case hexadecimal");
    return *bytes;
}

// The reader holds 64 bits, so the range is checked before the cast could cut the value.
std::uint32_t number(const Json& value)
{
    if (value.kind != Json::Kind::number || value.number > 0xFFFFFFFF) throw std::runtime_error("not a count");
    return static_cast<std::uint32_t>(value.number);
}

std::string text_of(const Bytes& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// The first `count` bytes of the key file that the reference cipher makes
// for `authentication`, the same steps as make_key_file.
Bytes reference_key_file_start(const Bytes& authentication, std::size_t count)
{
    ReferenceCipher reference;
    MixBlock mix{};
    WheelBlock wheel{};
    // Ignores the argument it is given. It holds the cipher by reference, so after each
    // reference_init below it draws from the newly started keystream.
    const auto draw = [&reference](std::uint32_t) { return reference_next_byte(reference); };
    reference_init(reference, mix, wheel);
    expand_authentication_with(authentication, mix, draw);
    // Starts the keystream anew from the expanded mix block and the still zero wheel block; going
    // on with the old one would give the wheel block other bytes. The third start then uses both
    // expanded blocks.
    reference_init(reference, mix, wheel);
    expand_authentication_with(authentication, wheel, draw);
    reference_init(reference, mix, wheel);
    Bytes start(count);
    for (auto& byte : start) byte = reference_next_byte(reference);
    return start;
}

// The key-file test compares whole files by their digest, so the digest helper is checked by
// itself first. The third message needs two blocks: 56 bytes, one padding byte and eight length
// bytes make 65, one more than a block holds.
TEST(VectorsFile, SHA256GivesTheStandardsValues)
{
    EXPECT_EQ(sha256_hex(Bytes{}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex(Bytes{'a', 'b', 'c'}), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the first padding block.
    const std::string two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(sha256_hex(Bytes(two_blocks.begin(), two_blocks.end())),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// The file keeps at least eight of each kind and the edges that the format
// is easiest to get wrong at.
TEST(VectorsFile, TheFileHoldsTheEdges)
{
    const Json& keystreams = vectors()["keystream"];
    const Json& key_files = vectors()["key_files"];
    const Json& crypted_files = vectors()["crypted_files"];
    EXPECT_GE(keystreams.values.size(), 8U);
    EXPECT_GE(key_files.values.size(), 8U);
    EXPECT_GE(crypted_files.values.size(), 8U);

    const auto all_zero = [](const Bytes& bytes) {
        return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
    };
    // Both blocks must be zero in the same vector; one zero block in each of two vectors does not
    // count.
    EXPECT_TRUE(std::any_of(keystreams.values.begin(), keystreams.values.end(), [&](const Json& v) {
        return all_zero(hex(v["mix_block"])) && all_zero(hex(v["wheel_block"]));
    })) << "all-zero blocks";
    EXPECT_TRUE(std::any_of(key_files.values.begin(), key_files.values.end(), [](const Json& v) {
        return number(v["length"]) == 2000;
    })) << "the shortest key file";
    // Each flag gathers over all vectors, so different vectors may supply different edges.
    bool offsets_zero = false, offsets_largest = false, name_empty = false, name_longest = false,
         plain_empty = false, high_byte = false;
    for (const Json& v : crypted_files.values) {
        const std::uint32_t key_length = number(v["key_length"]);
        offsets_zero |= number(v["mix_offset"]) == 0 && number(v["wheel_offset"]) == 0;
        // At this offset a block ends with the key file's last byte; one higher would reach past
        // the end.
        offsets_largest |= number(v["mix_offset"]) == key_length - MIX_BLOCK_SIZE &&
                           number(v["wheel_offset"]) == key_length - WHEEL_BLOCK_SIZE;
        name_empty |= v["plain_path"].text.empty();
        name_longest |= v["plain_path"].text.size() == STORED_NAME_MAX;
        plain_empty |= hex(v["plain"]).empty();
        const Bytes authentication = hex(v["authentication"]);
        // Such bytes are negative where char is signed, so they show up code that widens them with
        // their sign.
        high_byte |= std::any_of(authentication.begin(), authentication.end(), [](std::uint8_t b) { return b > 0x7F; });
    }
    EXPECT_TRUE(offsets_zero);
    EXPECT_TRUE(offsets_largest);
    EXPECT_TRUE(name_empty);
    EXPECT_TRUE(name_longest);
    EXPECT_TRUE(plain_empty);
    EXPECT_TRUE(high_byte);
}

TEST(VectorsFile, KeystreamsFromTheirBlocks)
{
    int index = 0;
    for (const Json& v : vectors()["keystream"].values) {
        SCOPED_TRACE("keystream vector " + std::to_string(index++));
        const Bytes mix_bytes = hex(v["mix_block"]);
        const Bytes wheel_bytes = hex(v["wheel_block"]);
        const Bytes expected = hex(v["first_bytes"]);
        // The copies below fill blocks of fixed size with as many bytes as the vector holds, so a
        // wrong size must stop the test here.
        ASSERT_EQ(mix_bytes.size(), MIX_BLOCK_SIZE);
        ASSERT_EQ(wheel_bytes.size(), WHEEL_BLOCK_SIZE);
        ASSERT_GE(expected.size(), 64U);
        MixBlock mix;
        WheelBlock wheel;
        std::copy(mix_bytes.begin(), mix_bytes.end(), mix.begin());
        std::copy(wheel_bytes.begin(), wheel_bytes.end(), wheel.begin());
        // Kept apart so that each of the three ciphers starts from the vector's own wheel block,
        // whatever an earlier one did to `wheel`.
        WheelBlock reference_wheel = wheel;

        Bytes block(expected.size());
        Cipher(mix, wheel).next_bytes(block);
        EXPECT_EQ(hex_of(block), hex_of(expected)) << "a block at a time";
        // Puts the wheel block back before the second cipher is built from it.
        Cipher cipher(mix, wheel = reference_wheel);
        Bytes single(expected.size());
        for (auto& byte : single) byte = cipher.next_byte();
        EXPECT_EQ(hex_of(single), hex_of(expected)) << "a byte at a time";

        ReferenceCipher reference;
        reference_init(reference, mix, reference_wheel);
        Bytes plain_rules(expected.size());
        for (auto& byte : plain_rules) byte = reference_next_byte(reference);
        EXPECT_EQ(hex_of(plain_rules), hex_of(expected)) << "the reference";
    }
}

TEST(VectorsFile, KeyFilesFromTheAuthentication)
{
    const WorkFolder folder;
    int index = 0;
    for (const Json& v : vectors()["key_files"].values) {
        SCOPED_TRACE("key-file vector " + std::to_string(index++));
        const Bytes authentication = hex(v["authentication"]);
        const std::uint32_t length = number(v["length"]);
        const Bytes expected_start = hex(v["first_bytes"]);
        ASSERT_GE(expected_start.size(), 64U);
        const auto key = key_file_made(text_of(authentication), length, "vector.key");
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->size(), length);
        // The digest covers the whole file, while first_bytes covers only its start but shows
        // which bytes differ.
        EXPECT_EQ(sha256_hex(*key), v["sha256"].text);
        // The span in the next check would otherwise read past the end of a short key file.
        ASSERT_GE(key->size(), expected_start.size());
        EXPECT_EQ(hex_of(std::span(key->data(), expected_start.size())), hex_of(expected_start));
        EXPECT_EQ(hex_of(reference_key_file_start(authentication, expected_start.size())), hex_of(expected_start))
            << "the reference";
    }
}

TEST(VectorsFile, CryptedFilesEncryptAndDecrypt)
{
    const WorkFolder folder;
    int index = 0;
    for (const Json& v : vectors()["crypted_files"].values) {
        SCOPED_TRACE("crypted-file vector " + std::to_string(index++));
        const Bytes plain = hex(v["plain"]);
        const Bytes expected = hex(v["crypted"]);
        const std::string plain_path = v["plain_path"].text;
        const std::uint32_t mix_offset = number(v["mix_offset"]);
        const std::uint32_t wheel_offset = number(v["wheel_offset"]);
        // Made anew for each vector; the file of this name is what encryption and decryption open
        // below.
        const auto key = key_file_made(text_of(hex(v["authentication"])), number(v["key_length"]), "vector.key");
        ASSERT_TRUE(key.has_value());
        ASSERT_EQ(key->size(), number(v["key_length"]));

        const CryptedHeader header = make_header(mix_offset, wheel_offset, base_name(plain_path), reference_crc32(plain));
        EXPECT_EQ(hex_of(crypted_from_parts(*key, header, plain)), hex_of(expected)) << "encrypted";
        // Encryption itself, with the vector's offsets as its random words (an
        // empty plain path names no file to encrypt).
        if (!plain_path.empty()) {
            write_bytes(plain_path, plain);
            const CapturedConsole encrypted;
            // The words are given in the order mix, then wheel; swapped, they would put other
            // offsets in the header and change the output.
            encrypt_printing(plain_path.c_str(), "vector.out", "vector.key", encrypted.console(), system_file_layer(),
                         std::nullopt, given_words({mix_offset, wheel_offset}));
            EXPECT_EQ(lines_of(encrypted), english_lines({Message::please_wait, Message::file_encrypted}));
            // A missing output file counts as empty and fails the comparison, which still leaves
            // the decryption below to run.
            EXPECT_EQ(hex_of(read_bytes("vector.out").value_or(Bytes{})), hex_of(expected)) << "encrypt_file";
            std::filesystem::remove(plain_path);
        }

        // Decrypts the vector's own bytes, not vector.out, so this half also runs for an empty
        // plain path and does not depend on encryption.
        write_bytes("vector.crypt", expected);
        const CapturedConsole console;
        PlainPath plain_out{};
        // sizeof counts the terminating zero, so 13 bytes are copied. The explicit path puts the
        // output under a known name, whatever name the header stores.
        std::copy_n("vector.plain", sizeof "vector.plain", plain_out.begin());
        decrypt_printing("vector.crypt", "vector.key", plain_out, console.console());
        // back() on an empty list is undefined, so this has to stop the test first.
        ASSERT_FALSE(lines_of(console).empty());
        EXPECT_EQ(lines_of(console).back(), english_text(Message::crc_ok));
        const auto decrypted = read_bytes("vector.plain");
        ASSERT_TRUE(decrypted.has_value());
        EXPECT_EQ(hex_of(*decrypted), hex_of(plain)) << "decrypted";
        // Without this, a later vector whose decryption wrote nothing could read this one's
        // output.
        std::filesystem::remove("vector.plain");
    }
}

}  // namespace
