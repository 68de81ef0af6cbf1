/*
 * Sets up and checks tests of encryption and decryption. A WorkFolder makes a scratch folder
 * current, so tests can use bare file names. The byte helpers write, read and generate file
 * contents, and the line helpers put console output and expected messages into the same form for
 * comparison. The crypted file is built straight from the cipher, giving a result to hold against
 * the program's own.
 */
#include "testing/crypt_test_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cipher/cipher.h"
#include "cipher/key_material.h"

WorkFolder::WorkFolder() : previous_(std::filesystem::current_path())
{
    // previous_ is declared before folder_, so the old current folder is recorded before the
    // scratch folder is made.
    std::filesystem::current_path(folder_.path());
}

WorkFolder::~WorkFolder()
{
    // Leaving comes first: folder_ is destroyed only after this body, and Windows does not remove
    // a folder that is still current. The error code keeps the destructor from throwing.
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

std::vector<std::string> WorkFolder::entries() const
{
    const auto names = folder_.names();
    return {names.begin(), names.end()};
}

void write_bytes(const std::string& path, const Bytes& bytes)
{
    write_whole_file(path, bytes);
}

std::optional<Bytes> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& path)
{
    std::error_code ignored;
    // The link itself is looked at, so a link that leads nowhere still counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

Bytes random_bytes(std::size_t count, std::uint32_t seed)
{
    Bytes bytes(count);
    // The + 1 gives seed 0 the state 1; from a state of 0 the shifts and XORs below would yield
    // only zeros.
    std::uint32_t state = seed * 2654435761U + 1;
    for (auto& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

std::vector<std::string> lines_of(const CapturedConsole& console)
{
    std::vector<std::string> result;
    std::istringstream in(console.text());
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

std::vector<std::string> english_lines(std::initializer_list<Message> ids)
{
    std::vector<std::string> lines;
    for (const Message id : ids) {
        lines.emplace_back(english_text(id));
    }
    return lines;
}

Bytes keystream_of(const Bytes& key, std::uint32_t mix_position, std::uint32_t wheel_position,
                   std::size_t count)
{
    const auto key_byte = [&key](std::size_t at) -> std::uint8_t {
        // With a key of 10 bytes and a position of 8, the block gets key[8], key[9] and then 0xFF
        // throughout.
        return at < key.size() ? key[at] : 0xFF;
    };
    MixBlock mix;
    WheelBlock wheel;
    for (std::size_t i = 0; i < mix.size(); ++i) {
        mix[i] = key_byte(mix_position + i);
    }
    for (std::size_t i = 0; i < wheel.size(); ++i) {
        wheel[i] = key_byte(wheel_position + i);
    }
    Cipher cipher(mix, wheel);
    Bytes stream(count);
    for (auto& byte : stream) {
        byte = cipher.next_byte();
    }
    return stream;
}

Bytes crypted_from_parts(const Bytes& key, const CryptedHeader& header, const Bytes& plain)
{
    HeaderBytes header_bytes{};
    const std::size_t length = encode_header(header, header_bytes);
    Bytes crypted(header_bytes.begin(), header_bytes.begin() + static_cast<std::ptrdiff_t>(length));
    const Bytes header_stream = keystream_of(key, 0, 0, length);
    for (std::size_t i = 0; i < length; ++i) {
        crypted[i] ^= header_stream[i];
    }
    // The body gets a fresh cipher at the header's two offsets; it does not carry on the header's
    // keystream, which starts at 0 and 0.
    const Bytes body_stream = keystream_of(key, header.mix_offset, header.wheel_offset, plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        crypted.push_back(plain[i] ^ body_stream[i]);
    }
    return crypted;
}
