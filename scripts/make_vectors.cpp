// Writes the test vectors of docs/vectors.json to standard output, made by
// this build's engine:
//   orvan_make_vectors > docs/vectors.json
// Keystreams come from cipher_init and the generator, key files from
// make_key_file (the function of mode -m), crypted files from encrypt_file
// with the offsets given here as its random words, and each also from the
// header and body steps, which must agree (the one with an empty stored name
// from those steps alone: no plain path names a file there).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "cipher/key_material.h"
#include "format/base_name.h"
#include "format/crypted_header.h"
#include "format/file_crc32.h"
#include "modes/encrypt_file.h"
#include "modes/key_material_file.h"
#include "modes/keystream_combine.h"
#include "system/file_layer.h"
#include "system/given_random_source.h"
#include "testing/vectors_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t KEYSTREAM_BYTES = 256;
// Only this much of a key file is printed; the SHA-256 beside it covers the rest.
constexpr std::size_t KEY_FILE_FIRST_BYTES = 64;

// The C++ standard fixes the output of mt19937 for a given seed, so the same seed gives the same
// vector with every library; a standard distribution would not promise that. Each byte is the top
// 8 bits of one 32-bit draw.
Bytes pseudo_random(std::size_t count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random() >> 24);
    return bytes;
}

Bytes repeated(std::size_t count, std::uint8_t value)
{
    return Bytes(count, value);
}

// The cast keeps the low 8 bits, so the count wraps: from 0, byte 255 is 0xFF and byte 256 is 0
// again.
Bytes counting(std::size_t count, unsigned from = 0)
{
    Bytes bytes(count);
    for (std::size_t n = 0; n < count; ++n) bytes[n] = static_cast<std::uint8_t>(from + n);
    return bytes;
}

Bytes text(const std::string& characters)
{
    return Bytes(characters.begin(), characters.end());
}

std::string json_text(const std::string& characters)
{
    std::string quoted = "\"";
    for (const char c : characters) {
        // Where char is signed, a byte such as 0xC3 would be negative and pass for a control
        // character without this conversion.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            // Six characters and the closing zero need 7 bytes.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string json_hex(const Bytes& bytes)
{
    return std::string("\"").append(hex_of(bytes)).append("\"");
}

// The blocks must have exactly MIX_BLOCK_SIZE and WHEEL_BLOCK_SIZE bytes: keystream_of copies them
// into fixed blocks without checking their lengths.
struct KeystreamVector {
    Bytes mix;
    Bytes wheel;
};

std::vector<KeystreamVector> keystream_vectors()
{
    const Bytes zero_mix = repeated(MIX_BLOCK_SIZE, 0);
    const Bytes zero_wheel = repeated(WHEEL_BLOCK_SIZE, 0);
    // Only bytes 96 to 255 of the mix block count: this one gives the
    // keystream of the all-zero blocks.
    Bytes low_mix = zero_mix;
    std::fill(low_mix.begin(), low_mix.begin() + 96, std::uint8_t{0xA5});
    // The header key material: the mix block repeats the wheel block's start.
    const Bytes header_wheel = pseudo_random(WHEEL_BLOCK_SIZE, 4);
    // crypted_from_steps loads the header's cipher with both offsets 0, so both blocks begin at
    // the key file's first byte; this pair has the same shape.
    const Bytes header_mix(header_wheel.begin(), header_wheel.begin() + MIX_BLOCK_SIZE);
    return {
        {zero_mix, zero_wheel},
        {repeated(MIX_BLOCK_SIZE, 0xFF), repeated(WHEEL_BLOCK_SIZE, 0xFF)},
        {low_mix, zero_wheel},
        {counting(MIX_BLOCK_SIZE), counting(WHEEL_BLOCK_SIZE)},
        {header_mix, header_wheel},
        {pseudo_random(MIX_BLOCK_SIZE, 1), pseudo_random(WHEEL_BLOCK_SIZE, 2)},
        {zero_mix, pseudo_random(WHEEL_BLOCK_SIZE, 3)},
        {pseudo_random(MIX_BLOCK_SIZE, 5), zero_wheel},
        {pseudo_random(MIX_BLOCK_SIZE, 6), pseudo_random(WHEEL_BLOCK_SIZE, 7)},
    };
}

// The cipher rewrites the wheel block it is given, so it works on local copies and the vector
// still holds the input that write_vectors prints next to the result.
Bytes keystream_of(const KeystreamVector& vector)
{
    MixBlock mix;
    WheelBlock wheel;
    std::copy(vector.mix.begin(), vector.mix.end(), mix.begin());
    std::copy(vector.wheel.begin(), vector.wheel.end(), wheel.begin());
    Bytes stream(KEYSTREAM_BYTES);
    Cipher(mix, wheel).next_bytes(stream);
    return stream;
}

struct KeyFileVector {
    std::string authentication;
    std::uint32_t length;
};

// Gives 255 characters, the longest authentication allowed, and leaves out zero because an
// authentication with a zero byte is refused. The counter is an int so that it can reach 256 and
// end the loop.
std::string every_byte_value_but_zero()
{
    std::string characters;
    for (int byte = 1; byte < 256; ++byte) characters += static_cast<char>(byte);
    return characters;
}

// Several entries differ from a neighbour in one respect: the case of a letter, 15 against 16
// bytes, 85 against 86. The two spellings of one word encode its u-umlaut as UTF-8 (C3 BC) and as
// the single byte 81, which are different authentications because the bytes count, not the
// letters.
std::vector<KeyFileVector> key_file_vectors()
{
    return {
        {"a", 2000},
        {"A", 2000},
        {"fifteen bytes!!", 2000},
        {"sixteen bytes!!!", 2001},
        {std::string(85, 'k'), 2000},
        {std::string(86, 'k'), 4096},
        {every_byte_value_but_zero(), 3000},
        {"Schl\xC3\xBCssel", 2000},
        {"Schl\x81ssel", 2000},
        {"the authentication, spaces and all", 70000},
    };
}

// Both offsets count from the start of the key file and must leave room for their blocks within
// key_length. An empty plain_path stands for an empty stored name.
struct CryptedFileVector {
    std::string authentication;
    std::uint32_t key_length;
    std::string plain_path;
    Bytes plain;
    std::uint32_t mix_offset;
    std::uint32_t wheel_offset;
};

// Offsets written as a difference are counted back from the key file's end: for 2000 bytes, 2000 -
// 256 = 1744 and 2000 - 1376 = 624. The first entry has an empty plain file, so its crypted file
// is the header alone.
std::vector<CryptedFileVector> crypted_file_vectors()
{
    // 251 + 4 = 255 bytes, the most a stored name may have.
    const std::string longest_name = std::string(251, 'N') + ".TXT";
    const std::string digit_length_name = std::string(46, 'D') + ".TXT";  // 50 bytes: the code of '2'
    // Puts the offsets at 10,000,044 and 9,998,924, far beyond what 16 bits can hold.
    constexpr std::uint32_t large_key = 10'000'300;
    return {
        {"a", 2000, "A.TXT", {}, 0, 0},
        {"a", 2000, "A.TXT", text("x"), 2000 - 256, 2000 - 1376},
        {"office", 2000, "", pseudo_random(100, 10), 17, 3},
        {"office", 4000, longest_name, pseudo_random(300, 11), 4000 - 256, 4000 - 1376},
        {"office", 5000, digit_length_name, text("Dear Anna,\r\nthe key is at the office.\n\x1A and after it"), 1234, 7},
        {"Schl\xC3\xBCssel", 2000, "LETTER.TXT", pseudo_random(1000, 12), 1234, 56},
        {"office", 100000, "BIG.DAT", pseudo_random(3000, 13), 32767, 100000 - 1376},
        {every_byte_value_but_zero(), 3000, "Z", repeated(64, 0), 3000 - 256, 0},
        {"office", large_key, "FAR.BIN", pseudo_random(200, 14), large_key - 256, large_key - 1376},
        {"office", 2500, "ALL.BIN", counting(256), 500, 1000},
    };
}

// The crypted file as the header and body steps of encryption make it with
// these offsets.
Bytes crypted_from_steps(const std::string& key_path, const CryptedFileVector& vector)
{
    Result<InputFile> key = InputFile::open(system_file_layer(), key_path.c_str());
    if (!key) throw std::runtime_error("cannot open " + key_path);
    // crc32_update returns the running value; the final complement is applied here.
    const std::uint32_t plain_crc = ~crc32_update(CRC32_START, vector.plain);
    const CryptedHeader header =
        make_header(vector.mix_offset, vector.wheel_offset, base_name(vector.plain_path), plain_crc);
    HeaderBytes header_bytes{};
    // The array has a fixed size, while encode_header returns the length in use, which cuts the
    // span so that nothing after the header is encrypted or copied out.
    const std::span<std::uint8_t> header_span(header_bytes.data(), encode_header(header, header_bytes));
    // xor_bytes works in place, so the body is a copy and the vector keeps its plain bytes.
    Bytes body = vector.plain;
    const Result<std::uint32_t> key_length = key_file_length(*key);
    if (!key_length) throw std::runtime_error("cannot read " + key_path);
    // The header's cipher uses the fixed offsets 0 and 0, since the body's offsets are stored
    // inside the header and a reader must decrypt it before knowing them.
    Result<Cipher> header_cipher = load_cipher(*key, *key_length, 0, 0);
    if (!header_cipher) throw std::runtime_error("cannot read " + key_path);
    header_cipher->xor_bytes(header_span);
    // A new state, not the header's continued: the body starts at the first byte of its own
    // keystream.
    Result<Cipher> body_cipher = load_cipher(*key, *key_length, vector.mix_offset, vector.wheel_offset);
    if (!body_cipher) throw std::runtime_error("cannot read " + key_path);
    body_cipher->xor_bytes(body);
    Bytes crypted(header_span.begin(), header_span.end());
    crypted.insert(crypted.end(), body.begin(), body.end());
    return crypted;
}

Bytes whole_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The crypted file as encrypt_file writes it, given the offsets as its
// random words.
Bytes crypted_by_encryption(const std::filesystem::path& folder, const std::string& key_path,
                            const CryptedFileVector& vector)
{
    // The header stores only the path's last part, so the scratch folder's name does not get into
    // the vector.
    const std::filesystem::path plain_path = folder / vector.plain_path;
    const std::filesystem::path crypted_path = folder / "vector.crypt";
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before encrypt_file opens it.
    std::ofstream(plain_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(vector.plain.data()), static_cast<std::streamsize>(vector.plain.size()));
    RunEvents quiet;
    // The words are drawn in order, the mix offset first. Swapped, they would give other bytes
    // than crypted_from_steps and the comparison in crypted_file would fail.
    const ModeOutcome outcome =
        encrypt_file(plain_path.string().c_str(), crypted_path.string().c_str(), key_path.c_str(), quiet,
                     system_file_layer(), std::nullopt, given_words({vector.mix_offset, vector.wheel_offset}));
    if (outcome.outcome != Outcome::file_encrypted) throw std::runtime_error("encrypt_file failed");
    Bytes crypted = whole_file(crypted_path);
    std::filesystem::remove(plain_path);
    std::filesystem::remove(crypted_path);
    return crypted;
}

// Makes the file in two ways and returns it only if they agree byte for byte. With an empty
// plain_path the second way is skipped, because folder / "" names the folder and not a file in it.
Bytes crypted_file(const std::filesystem::path& folder, const std::string& key_path,
                   const CryptedFileVector& vector)
{
    Bytes crypted = crypted_from_steps(key_path, vector);
    if (!vector.plain_path.empty() && crypted_by_encryption(folder, key_path, vector) != crypted) {
        throw std::runtime_error("encrypt_file and the header and body steps differ for " + vector.plain_path);
    }
    return crypted;
}

std::filesystem::path scratch_folder()
{
    std::random_device random;
    const auto folder = std::filesystem::temp_directory_path() / ("orvan-vectors-" + std::to_string(random()));
    std::filesystem::create_directory(folder);
    return folder;
}

// Each call replaces vector.key and leaves it in the folder, where the crypted file vectors read
// it as their key.
Bytes key_file(const std::filesystem::path& folder, const std::string& authentication, std::uint32_t length)
{
    const std::string path = (folder / "vector.key").string();
    const auto made = key_file_made(authentication, length, path);
    if (!made) throw std::runtime_error("make_key_file failed");
    return *made;
}

// Prints each vector as soon as it is made, so an exception midway leaves incomplete JSON on
// standard output; main's exit status of 1 tells the difference.
void write_vectors(const std::filesystem::path& folder)
{
    std::printf("{\n  \"keystream\": [\n");
    const auto keystreams = keystream_vectors();
    for (std::size_t i = 0; i < keystreams.size(); ++i) {
        const KeystreamVector& v = keystreams[i];
        // The temporary strings live until the whole printf call ends, so their c_str pointers
        // stay valid. The comma is left out after the last entry, as JSON requires.
        std::printf("    {\"mix_block\": %s,\n     \"wheel_block\": %s,\n     \"first_bytes\": %s}%s\n",
                    json_hex(v.mix).c_str(), json_hex(v.wheel).c_str(), json_hex(keystream_of(v)).c_str(),
                    i + 1 < keystreams.size() ? "," : "");
    }
    std::printf("  ],\n  \"key_files\": [\n");
    const auto key_files = key_file_vectors();
    for (std::size_t i = 0; i < key_files.size(); ++i) {
        const KeyFileVector& v = key_files[i];
        const Bytes key = key_file(folder, v.authentication, v.length);
        const Bytes first(key.begin(), key.begin() + KEY_FILE_FIRST_BYTES);
        // The length printed is that of the file made, not the one asked for. The authentication
        // is in hex because it may hold bytes that are not UTF-8, such as 81.
        std::printf("    {\"authentication\": %s, \"length\": %u,\n     \"sha256\": \"%s\",\n"
                    "     \"first_bytes\": %s}%s\n",
                    json_hex(text(v.authentication)).c_str(), static_cast<unsigned>(key.size()),
                    sha256_hex(key).c_str(), json_hex(first).c_str(), i + 1 < key_files.size() ? "," : "");
    }
    std::printf("  ],\n  \"crypted_files\": [\n");
    const auto crypted_files = crypted_file_vectors();
    for (std::size_t i = 0; i < crypted_files.size(); ++i) {
        const CryptedFileVector& v = crypted_files[i];
        // Called for the file it leaves behind, which the next line uses; the returned bytes are
        // not needed. It must run first, or the previous vector's key would be used.
        key_file(folder, v.authentication, v.key_length);
        const Bytes crypted = crypted_file(folder, (folder / "vector.key").string(), v);
        std::printf("    {\"authentication\": %s, \"key_length\": %u,\n     \"plain_path\": %s,\n"
                    "     \"plain\": %s,\n     \"mix_offset\": %u, \"wheel_offset\": %u,\n"
                    "     \"crypted\": %s}%s\n",
                    json_hex(text(v.authentication)).c_str(), static_cast<unsigned>(v.key_length),
                    json_text(v.plain_path).c_str(), json_hex(v.plain).c_str(),
                    static_cast<unsigned>(v.mix_offset), static_cast<unsigned>(v.wheel_offset),
                    json_hex(crypted).c_str(), i + 1 < crypted_files.size() ? "," : "");
    }
    std::printf("  ]\n}\n");
}

}  // namespace

int main()
{
    const std::filesystem::path folder = scratch_folder();
    int status = 0;
    // Failures are caught here so that the scratch folder is removed after them too.
    try {
        write_vectors(folder);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "orvan_make_vectors: %s\n", failure.what());
        status = 1;
    }
    // With an error code, remove_all reports a failed removal without throwing, and the status
    // stays that of the vectors.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
