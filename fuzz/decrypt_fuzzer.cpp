// decrypt_file on arbitrary crypted-file bytes with arbitrary key-file bytes.
//
// Input: byte 0 chooses the edition (bit 0) and how the rest makes the
// crypted file; bytes 1-2 give the key file's length K and bytes 3-4 a seed
// length S (both big-endian); then S seed bytes, which repeated make up the
// key file (zeros when S is 0). What follows is
// - by default: the crypted file as it is;
// - with bit 1: the crypted file with its first 281 bytes in the clear, which
//   are encrypted here with the key file's header keystream, so that the
//   header values themselves are fuzzed;
// - with bit 2 (before bit 1): a crypted file built here as encryption builds
//   one: two offsets (16 bits each, big-endian), the name's length and the
//   name, and the body's plain bytes (the rest). Its decryption is known: the
//   required key length when the key file is shorter, otherwise "CRC ok!" and
//   the plain file equal to the body, unless the stored name cannot be used.
//
// Both files are written into a scratch folder that is the current folder
// while the input runs (the folder the fuzzer started in is current again
// afterwards, so that its relative paths keep their meaning), and
// decrypt_file runs with an empty plain path, so the plain file takes the
// name stored in the header. Checked: the crypted file and the key file are
// byte-identical afterwards; the folder holds nothing new but the plain file
// the run names, and that only when "File decrypted!" was printed and the
// file was not kept as it was (it never exists before the run); nothing
// appears beside the folder; every line printed is a text of the catalogue
// and the run ends in one of the outcomes of a decryption.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "modes/decrypt_file.h"
#include "testing/captured_console.h"
#include "testing/reference_crc32.h"
#include "testing/scratch_folder.h"
#include "fuzz_check.h"
#include "message_lines.h"
#include "testing/printed_modes_testing.h"

namespace {

constexpr std::size_t HEADER_WINDOW = 281;

const char* const CRYPTED_NAME = "c";
const char* const KEY_NAME = "k";

std::size_t take_be16(const std::uint8_t* data, std::size_t size, std::size_t& at)
{
    std::size_t value = 0;
    for (int byte = 0; byte < 2; ++byte) {
        value = value << 8 | (at < size ? data[at++] : 0);
    }
    return value;
}

// The keystream of the key material at the two offsets, combined with
// `bytes` in place; key bytes past the end read as 0xFF.
void combine_with_key_material(std::span<std::uint8_t> bytes, const std::vector<std::uint8_t>& key,
                               std::size_t mix_offset, std::size_t wheel_offset)
{
    MixBlock mix;
    WheelBlock wheel;
    for (std::size_t i = 0; i < mix.size(); ++i) {
        mix[i] = mix_offset + i < key.size() ? key[mix_offset + i] : 0xFF;
    }
    for (std::size_t i = 0; i < wheel.size(); ++i) {
        wheel[i] = wheel_offset + i < key.size() ? key[wheel_offset + i] : 0xFF;
    }
    Cipher(mix, wheel).xor_bytes(bytes);
}

// What decrypting a file built by build_crypted_file must give.
struct BuiltFile {
    std::size_t required_key_length;
    std::string stored_name;
    std::vector<std::uint8_t> body;
};

// Builds a complete crypted file from the description in `rest`.
std::vector<std::uint8_t> build_crypted_file(std::span<const std::uint8_t> rest,
                                             const std::vector<std::uint8_t>& key, BuiltFile& built)
{
    std::size_t at = 0;
    const std::size_t mix_offset = take_be16(rest.data(), rest.size(), at);
    const std::size_t wheel_offset = take_be16(rest.data(), rest.size(), at);
    const std::size_t stated_length = at < rest.size() ? rest[at++] : 0;
    const std::size_t name_length = std::min(stated_length, rest.size() - at);
    built.stored_name.assign(reinterpret_cast<const char*>(rest.data() + at), name_length);
    at += name_length;
    built.body.assign(rest.begin() + static_cast<std::ptrdiff_t>(at), rest.end());
    built.required_key_length = std::max(mix_offset + MIX_BLOCK_SIZE, wheel_offset + WHEEL_BLOCK_SIZE);

    std::array<char, 32> fields;
    std::snprintf(fields.data(), fields.size(), "%8zu%8zu", mix_offset, wheel_offset);
    std::vector<std::uint8_t> crypted(fields.begin(), fields.begin() + 16);
    crypted.push_back(static_cast<std::uint8_t>(name_length));
    crypted.insert(crypted.end(), built.stored_name.begin(), built.stored_name.end());
    std::snprintf(fields.data(), fields.size(), "%08X", static_cast<unsigned>(reference_crc32(built.body)));
    crypted.insert(crypted.end(), fields.begin(), fields.begin() + 8);
    combine_with_key_material(crypted, key, 0, 0);
    const std::size_t header_length = crypted.size();
    crypted.insert(crypted.end(), built.body.begin(), built.body.end());
    combine_with_key_material(std::span(crypted).subspan(header_length), key, mix_offset, wheel_offset);
    return crypted;
}

// The name a plain file gets from a stored name, when the program can use it.
std::optional<std::string> plain_name_from(const std::string& stored_name)
{
    const std::size_t separator = stored_name.find_last_of(":\\/");
    const std::string name = separator == std::string::npos ? stored_name : stored_name.substr(separator + 1);
    const bool has_control_byte = std::any_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 0x1F || static_cast<unsigned char>(c) == 0x7F;
    });
    if (name.empty() || name.front() == '.' || has_control_byte) {
        return std::nullopt;
    }
    return name;
}

// Checks a decryption of a file from build_crypted_file.
void check_built_file(const BuiltFile& built, std::size_t key_length, const std::string& printed,
                      const std::vector<Message>& messages, Catalogue catalogue, const char* plain_path)
{
    if (key_length < built.required_key_length) {
        std::array<char, 256> line;
        std::snprintf(line.data(), line.size(), catalogue(Message::key_file_short_decrypt),
                      static_cast<unsigned long>(built.required_key_length));
        FUZZ_CHECK(messages.back() == Message::key_file_short_decrypt);
        FUZZ_CHECK(printed.find(std::string(line.data()) + "\n") != std::string::npos);
        return;
    }
    const std::optional<std::string> name = plain_name_from(built.stored_name);
    if (!name) {
        FUZZ_CHECK(messages.size() >= 2 && messages[messages.size() - 2] == Message::plain_file_not_opened);
        FUZZ_CHECK(messages.back() == Message::stored_name_shown);
        return;
    }
    if (*name == CRYPTED_NAME || *name == KEY_NAME) {
        FUZZ_CHECK(messages.back() == Message::same_file);
        return;
    }
    FUZZ_CHECK(messages.back() == Message::crc_ok);
    FUZZ_CHECK(*name == plain_path);
    FUZZ_CHECK(read_whole_file(plain_path) == built.body);
}

// Makes the scratch folder the current one for its lifetime, and the folder
// current before it afterwards.
class InsideFolder {
public:
    explicit InsideFolder(const std::string& folder) : before_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~InsideFolder() { std::filesystem::current_path(before_); }
    InsideFolder(const InsideFolder&) = delete;
    InsideFolder& operator=(const InsideFolder&) = delete;

private:
    std::filesystem::path before_;
};

bool is_decryption_outcome(Message last)
{
    switch (last) {
    case Message::crypted_file_not_opened:
    case Message::key_file_not_opened:
    case Message::key_file_short_decrypt:
    case Message::plain_file_not_opened:
    case Message::crypted_file_not_read:
    case Message::key_file_not_read:
    case Message::plain_file_not_written:
    case Message::same_file:
    case Message::stored_name_too_long:
    case Message::stored_name_shown:
    case Message::crc_ok:
    case Message::crc_wrong:
    case Message::plain_file_kept:
    case Message::wrong_key_or_damaged:
        return true;
    default:
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ScratchFolder scratch;
    static const std::string work = scratch.subfolder("work");
    const InsideFolder inside(work);

    std::size_t at = 0;
    const std::uint8_t control = size > 0 ? data[at++] : 0;
    const Catalogue catalogue = (control & 1) != 0 ? german_text : english_text;
    const std::size_t key_length = take_be16(data, size, at);
    const std::size_t seed_length = std::min(take_be16(data, size, at), size - at);
    std::vector<std::uint8_t> key(key_length, 0);
    if (seed_length > 0) {
        for (std::size_t i = 0; i < key_length; ++i) {
            key[i] = data[at + i % seed_length];
        }
    }
    at += seed_length;
    const std::span<const std::uint8_t> rest(data + at, size - at);
    std::optional<BuiltFile> built;
    std::vector<std::uint8_t> crypted(rest.begin(), rest.end());
    if ((control & 4) != 0) {
        built.emplace();
        crypted = build_crypted_file(rest, key, *built);
    } else if ((control & 2) != 0) {
        // As a header is encrypted: with the first 256 and 1376 key bytes.
        combine_with_key_material(std::span(crypted).first(std::min(crypted.size(), HEADER_WINDOW)), key, 0, 0);
    }
    write_whole_file(CRYPTED_NAME, crypted);
    write_whole_file(KEY_NAME, key);

    PlainPath plain_path{};
    const CapturedConsole output(catalogue);
    decrypt_printing(CRYPTED_NAME, KEY_NAME, plain_path, output.console());
    const std::string printed = output.text();

    FUZZ_CHECK(read_whole_file(CRYPTED_NAME) == crypted);
    FUZZ_CHECK(read_whole_file(KEY_NAME) == key);

    const auto messages = messages_of(printed, catalogue);
    FUZZ_CHECK(messages.has_value());
    FUZZ_CHECK(!messages->empty());
    FUZZ_CHECK(is_decryption_outcome(messages->back()));
    const auto decrypted = std::find(messages->begin(), messages->end(), Message::file_decrypted);
    const bool reported_plain_file = decrypted != messages->end();
    if (reported_plain_file) {
        // Only the CRC check follows, and the plain file is never kept: no
        // file stood under its name before.
        const auto after = decrypted + 1;
        FUZZ_CHECK(after + 1 == messages->end());
        FUZZ_CHECK(*after == Message::crc_ok || *after == Message::crc_wrong);
    } else {
        FUZZ_CHECK(messages->back() != Message::crc_ok && messages->back() != Message::crc_wrong);
    }

    if (built) {
        check_built_file(*built, key.size(), printed, *messages, catalogue, plain_path.data());
    }

    const std::string plain_name(plain_path.data());
    FUZZ_CHECK(plain_name.find('/') == std::string::npos);
    std::set<std::string> expected{CRYPTED_NAME, KEY_NAME};
    if (reported_plain_file) {
        expected.insert(plain_name);
    }
    FUZZ_CHECK(names_in(work) == expected);
    FUZZ_CHECK(scratch.names() == std::set<std::string>{"work"});

    empty_folder(work);
    return 0;
}
