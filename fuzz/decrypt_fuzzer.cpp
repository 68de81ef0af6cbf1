// decrypt_file on arbitrary crypted-file bytes with arbitrary key-file bytes.
//
// Input: byte 0 chooses the edition (bit 0) and whether the bytes given for
// the start of the crypted file are its header in the clear (bit 1: they are
// then encrypted here with the key file's header keystream, so that the
// header values themselves are fuzzed); bytes 1-2 give the key file's length
// K and bytes 3-4 a seed length S (both big-endian); then S seed bytes, which
// repeated make up the key file (zeros when S is 0); the rest is the crypted
// file.
//
// Both files are written into a scratch folder that is the current folder,
// and decrypt_file runs with an empty plain path, so the plain file takes the
// name stored in the header. Checked: the crypted file and the key file are
// byte-identical afterwards; the folder holds nothing new but the plain file
// the run names, and that only when "File decrypted!" was printed; nothing
// appears beside the folder; every line printed is a text of the catalogue
// and the run ends in one of the outcomes of a decryption.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "cipher/key_schedule.h"
#include "cipher/keystream.h"
#include "fileops/decrypt_file.h"
#include "fuzz_check.h"
#include "message_lines.h"
#include "scratch_folder.h"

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

// Encrypts the first bytes of `crypted` as the program encrypts a header:
// with the keystream of the first 256 and 1376 key-file bytes, 0xFF past its
// end.
void encrypt_header_window(std::vector<std::uint8_t>& crypted, const std::vector<std::uint8_t>& key)
{
    MixBlock mix;
    WheelBlock wheel;
    for (std::size_t i = 0; i < wheel.size(); ++i) {
        wheel[i] = i < key.size() ? key[i] : 0xFF;
    }
    std::copy_n(wheel.begin(), mix.size(), mix.begin());
    cipher_init(mix, wheel);
    for (std::size_t i = 0; i < std::min(crypted.size(), HEADER_WINDOW); ++i) {
        crypted[i] ^= cipher_next_byte();
    }
}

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
    case Message::crc_ok:
    case Message::crc_wrong:
        return true;
    default:
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ScratchFolder scratch;
    static const bool inside = ::chdir(scratch.work().c_str()) == 0;
    FUZZ_CHECK(inside);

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
    std::vector<std::uint8_t> crypted(data + at, data + size);
    if ((control & 2) != 0) {
        encrypt_header_window(crypted, key);
    }
    write_file(CRYPTED_NAME, crypted);
    write_file(KEY_NAME, key);

    PlainPath plain_path{};
    CapturedOutput output;
    decrypt_file(CRYPTED_NAME, KEY_NAME, plain_path, Console{output.stream(), catalogue});
    const std::string printed = output.finish();

    FUZZ_CHECK(read_file(CRYPTED_NAME) == crypted);
    FUZZ_CHECK(read_file(KEY_NAME) == key);

    const auto messages = messages_of(printed, catalogue);
    FUZZ_CHECK(messages.has_value());
    FUZZ_CHECK(!messages->empty());
    FUZZ_CHECK(is_decryption_outcome(messages->back()));
    const auto decrypted = std::find(messages->begin(), messages->end(), Message::file_decrypted);
    const bool reported_plain_file = decrypted != messages->end();
    if (reported_plain_file) {
        // After the plain file is in place only its CRC check follows.
        const auto after = decrypted + 1;
        FUZZ_CHECK(after != messages->end());
        FUZZ_CHECK(*after == Message::crc_ok || *after == Message::crc_wrong ||
                   *after == Message::crc_file_not_opened);
    } else {
        FUZZ_CHECK(messages->back() != Message::crc_ok && messages->back() != Message::crc_wrong);
    }

    const std::string plain_name(plain_path.data());
    FUZZ_CHECK(plain_name.find('/') == std::string::npos);
    std::set<std::string> expected{CRYPTED_NAME, KEY_NAME};
    if (reported_plain_file) {
        expected.insert(plain_name);
    }
    FUZZ_CHECK(scratch.work_entries() == expected);
    FUZZ_CHECK(scratch.base_entries() == std::set<std::string>{"work"});

    scratch.clear();
    return 0;
}
