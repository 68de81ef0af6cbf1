/*
 * Runs the encrypt mode on small files through a printing wrapper, then judges it by the console
 * lines, the crypted bytes and the names left in the work folder. A good result is checked from
 * the key file alone: the header is decrypted with the key material at offsets 0 and 0, the two
 * offsets are read from its digits, and these give the keystream that must turn the body back into
 * the plain file. Failures are provoked with a file layer whose faults are set before the run, or
 * with a random source that gives chosen words or fails. Those tests also look for old contents
 * kept and for no extra file left behind.
 */
#include "modes/encrypt_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cipher/key_material.h"
#include "modes/decrypt_file.h"
#include "system/given_random_source.h"
#include "testing/crypt_test_files.h"
#include "testing/printed_modes_testing.h"

namespace {

using Names = std::vector<std::string>;

// What decrypt_header recovers. The offsets are drawn at random in most runs, so a test learns
// them from here and not from the encrypt call.
struct Decoded {
    Bytes header;  // the plain header bytes
    std::uint32_t mix_offset;
    std::uint32_t wheel_offset;
};

// Decrypts the header of `crypted` with the header key material of `key`
// and reads the two offsets from their digits.
Decoded decrypt_header(const Bytes& crypted, const Bytes& key, std::size_t name_length)
{
    // The fixed part is 8 digits for the mix offset, 8 for the wheel offset, one length byte and 8
    // CRC-32 digits, 25 in all. The name adds its own length, so A.TXT makes a header of 30 bytes.
    const std::size_t length = 25 + name_length;
    // An ASSERT cannot be used in a function that returns a value, so a file that is too short is
    // only recorded here and the loop below has to stop at its end by itself.
    EXPECT_GE(crypted.size(), length);
    // Offsets 0 and 0 are what encrypt_file loads its header cipher with. They have to be fixed,
    // since the body's offsets can be read only after the header is decrypted.
    const Bytes stream = keystream_of(key, 0, 0, length);
    Decoded decoded{Bytes(length), 0, 0};
    // Bounded by both lengths: bytes that a short file lacks stay 0 in the decoded header, and the
    // comparison with the expected header then fails instead of reading past the end.
    for (std::size_t i = 0; i < length && i < crypted.size(); ++i) {
        decoded.header[i] = crypted[i] ^ stream[i];
    }
    const std::string text(decoded.header.begin(), decoded.header.end());
    // The field is cut out first because no separator follows it: two offsets of eight digits
    // would run together into one number. strtoul skips the blanks that pad a short value, so "
    // 452" gives 452.
    decoded.mix_offset = static_cast<std::uint32_t>(std::strtoul(text.substr(0, 8).c_str(), nullptr, 10));
    decoded.wheel_offset = static_cast<std::uint32_t>(std::strtoul(text.substr(8, 8).c_str(), nullptr, 10));
    return decoded;
}

// The header bytes as printf formats them.
Bytes formatted_header(std::uint32_t mix, std::uint32_t wheel, const std::string& name,
                       std::uint32_t crc)
{
    // Room for more than the 16 characters of a valid header: two 32-bit values of ten digits each
    // take 20 characters and the closing zero, so even wrong offsets are not cut off before the
    // comparison.
    char numbers[24];
    std::snprintf(numbers, sizeof numbers, "%8lu%8lu", static_cast<unsigned long>(mix),
                  static_cast<unsigned long>(wheel));
    char check[16];
    std::snprintf(check, sizeof check, "%08lX", static_cast<unsigned long>(crc));
    // The length goes in as one raw byte, not as digits. A name of 255 characters gives a char
    // that may be negative, but turning it into an unsigned byte in the return below makes it 0xFF
    // again.
    const std::string text = std::string(numbers) + static_cast<char>(name.size()) + name + check;
    return Bytes(text.begin(), text.end());
}

// Checks every byte of a crypted file made from `plain` stored as `name`.
void expect_crypted(const Bytes& crypted, const Bytes& key, const std::string& name,
                    const Bytes& plain)
{
    // Has to end the check when the size is wrong: the body's start iterator below is valid only
    // if the header is there in full, and the keystream is made for exactly plain.size() bytes.
    ASSERT_EQ(crypted.size(), 25 + name.size() + plain.size());
    const Decoded decoded = decrypt_header(crypted, key, name.size());
    // The 256-byte mix block and the 1376-byte wheel block must both lie inside the key file. With
    // a key of 2000 bytes the last valid offsets are 1744 and 624.
    EXPECT_LE(decoded.mix_offset + 256, key.size());
    EXPECT_LE(decoded.wheel_offset + 1376, key.size());
    // The expected header is built from the offsets just decoded, so this line proves the padding,
    // the length byte, the name and the CRC-32, but not the offsets themselves. They are proved by
    // the body below, which comes out right only with the blocks they point to.
    EXPECT_EQ(decoded.header,
              formatted_header(decoded.mix_offset, decoded.wheel_offset, name, reference_crc32(plain)));
    // The body has a keystream of its own that starts at its first byte. It does not go on from
    // where the header's keystream stopped.
    const Bytes stream = keystream_of(key, decoded.mix_offset, decoded.wheel_offset, plain.size());
    Bytes body(crypted.begin() + static_cast<std::ptrdiff_t>(25 + name.size()), crypted.end());
    for (std::size_t i = 0; i < body.size(); ++i) {
        body[i] ^= stream[i];
    }
    EXPECT_EQ(body, plain);
}

// The first line comes from Notice::working, raised once the key material is loaded, and the
// second from the final outcome. Tests that expect a refusal without "please wait" therefore also
// show that the run ended before that notice.
const std::vector<std::string> success_lines =
    english_lines({Message::please_wait, Message::file_encrypted});

// Varies the path form and the size with one key. The stored name must be the part after the last
// slash or backslash, and an empty plain file must still give a complete header.
TEST(EncryptFile, WritesHeaderAndBodyWithTheirTwoKeystreamRuns)
{
    struct Case {
        std::string plain_path;
        std::string stored_name;
        std::size_t size;
    };
    // An empty plain file gives a crypted file of 25 + 5 + 0 = 30 bytes, all of them header.
    const Case cases[] = {
        {"A.TXT", "A.TXT", 1},
        {"LETTER.TXT", "LETTER.TXT", 1000},  // name_length 0x0A, written unchanged
        {"EMPTY", "EMPTY", 0},
#ifndef _WIN32  // a name of this folder here; on Windows a path on drive D:
        {"D:\\DATA\\PLAN.DOC", "PLAN.DOC", 280},
#endif
        {"sub\\PLAN.DOC", "PLAN.DOC", 280},
        {"sub/PLAN.DOC", "PLAN.DOC", 17},
        {"BIG.BIN", "BIG.BIN", 200'000},  // more than one buffer
    };
    const Bytes key = random_bytes(5000, 1);
    for (const Case& c : cases) {
        WorkFolder folder;
        std::filesystem::create_directory("sub");
        const Bytes plain = random_bytes(c.size, 2);
        write_bytes(c.plain_path, plain);
        write_bytes("KEY", key);
        CapturedConsole out;
        encrypt_printing(c.plain_path.c_str(), "OUT.CRY", "KEY", out.console());
        EXPECT_EQ(lines_of(out), success_lines) << c.plain_path;
        const auto crypted = read_bytes("OUT.CRY");
        // Ends the test if no crypted file was made, because the optional is dereferenced on the
        // next line.
        ASSERT_TRUE(crypted) << c.plain_path;
        expect_crypted(*crypted, key, c.stored_name, plain);
        // Encrypting must leave both inputs as they were, so they are read back and compared with
        // the bytes written before the run.
        EXPECT_EQ(read_bytes(c.plain_path), plain);
        EXPECT_EQ(read_bytes("KEY"), key);
    }
}

// Pins the size as a plain number, apart from the arithmetic in the helpers: 16 offset digits, 1
// length byte, 5 name bytes, 8 CRC-32 digits and 1 body byte make 31.
TEST(EncryptFile, OneByteFileNamedATxtGives31Bytes)
{
    WorkFolder folder;
    write_bytes("A.TXT", {'x'});
    write_bytes("KEY", random_bytes(2000, 3));
    CapturedConsole out;
    encrypt_printing("A.TXT", "A.CRY", "KEY", out.console());
    EXPECT_EQ(read_bytes("A.CRY")->size(), 31U);
}

// Tests both sides of the lower limit, which is the size of one wheel block. One byte less leaves
// no offset at which that block fits.
TEST(EncryptFile, KeyFileOf1375BytesIsRefusedAnd1376Accepted)
{
    {
        WorkFolder folder;
        write_bytes("P", {1, 2, 3});
        write_bytes("KEY", random_bytes(1375, 4));
        write_bytes("OUT", {'o', 'l', 'd'});
        CapturedConsole out;
        encrypt_printing("P", "OUT", "KEY", out.console());
        EXPECT_EQ(lines_of(out), english_lines({Message::key_file_short_encrypt}));
        EXPECT_EQ(read_bytes("OUT"), (Bytes{'o', 'l', 'd'}));
        // The output is created before the key file's length is checked, so the folder is listed
        // to show that the refusal left nothing of it behind.
        EXPECT_EQ(folder.entries(), (Names{"KEY", "OUT", "P"}));
    }
    // With 1376 bytes wheel_offset can only be 0 and mix_offset at most 1120.
    WorkFolder folder;
    const Bytes key = random_bytes(1376, 5);
    const Bytes plain = random_bytes(100, 6);
    write_bytes("P", plain);
    write_bytes("KEY", key);
    CapturedConsole out;
    encrypt_printing("P", "OUT", "KEY", out.console());
    EXPECT_EQ(lines_of(out), success_lines);
    const Bytes crypted = *read_bytes("OUT");
    expect_crypted(crypted, key, "P", plain);
    const Decoded decoded = decrypt_header(crypted, key, 1);
    // The wheel offset has one possible value here, 1376 - 1376 = 0, so it can be tested exactly
    // although the source is random. The mix offset still has the range 0 to 1376 - 256 = 1120.
    EXPECT_EQ(decoded.wheel_offset, 0U);
    EXPECT_LE(decoded.mix_offset, 1120U);
}

// Bad paths for each of the three files in turn. A missing key file is found only after the output
// has been created, so that case also covers giving up a new output; a missing plain file ends the
// run before that.
TEST(EncryptFile, FailuresBeforeWritingLeaveTheCryptedPathAsItWas)
{
    struct Case {
        const char* plain;
        const char* crypted;
        const char* key;
        Message message;
        // The system's reason, printed as a second line. When it is empty, the message alone is
        // expected.
        std::optional<Message> reason;
    };
    const Case cases[] = {
        {"MISSING", "OUT", "KEY", Message::plain_file_not_opened, Message::reason_no_such_file},
        {"P", "OUT", "MISSING", Message::key_file_not_opened, Message::reason_no_such_file},
        {"P", "OUT", "", Message::key_file_not_opened, Message::reason_no_such_file},
        {"P", "NO/OUT", "KEY", Message::crypted_file_not_opened, Message::reason_no_such_file},
        {"P", "", "KEY", Message::crypted_file_not_opened, Message::reason_no_such_file},
        {"", "OUT", "KEY", Message::plain_file_not_opened, Message::reason_no_such_file},
        {"P", "P/OUT", "KEY", Message::crypted_file_not_opened, NOT_A_FOLDER},
        {".", "OUT", "KEY", Message::plain_file_not_opened, Message::reason_is_a_folder},
    };
    for (const Case& c : cases) {
        WorkFolder folder;
        write_bytes("P", {9, 8, 7});
        write_bytes("KEY", random_bytes(3000, 7));
        write_bytes("OUT", {'o', 'l', 'd'});
        CapturedConsole out;
        encrypt_printing(c.plain, c.crypted, c.key, out.console());
        // No "please wait" is expected in any case, since all these paths are refused before the
        // notice is raised.
        EXPECT_EQ(lines_of(out), c.reason ? english_lines({c.message, *c.reason}) : english_lines({c.message}))
            << c.plain << " " << c.crypted;
        EXPECT_EQ(read_bytes("OUT"), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(folder.entries(), (Names{"KEY", "OUT", "P"}));
    }
}

// The comparison has to be of files and not of path texts: "./P", "sub/../KEY" and LINK are
// spelled differently from the inputs and still lead to them.
TEST(EncryptFile, RefusesToWriteOverThePlainOrTheKeyFile)
{
    // Windows also finds a file by other letter cases and by "\\".
    std::vector<const char*> same = {"P", "./P", "LINK", "KEY", "sub/../KEY"};
    if (ON_WINDOWS) {
        same.insert(same.end(), {"p", ".\\P", "sub\\..\\key"});
    }
    for (const char* crypted : same) {
        WorkFolder folder;
        std::filesystem::create_directory("sub");
        const Bytes plain = random_bytes(500, 8);
        const Bytes key = random_bytes(3000, 9);
        write_bytes("P", plain);
        write_bytes("KEY", key);
        // LINK leads to P by a name that shares no text with it, so only the file's identity can
        // reveal the match.
        give_second_name("P", "LINK");
        CapturedConsole out;
        encrypt_printing("P", crypted, "KEY", out.console());
        EXPECT_EQ(lines_of(out), english_lines({Message::same_file})) << crypted;
        EXPECT_EQ(read_bytes("P"), plain);
        EXPECT_EQ(read_bytes("KEY"), key);
        EXPECT_EQ(folder.entries(), (Names{"KEY", "LINK", "P", "sub"}));
    }
}

// The length is stored in one byte, so 255 is the longest name the header can describe. Both sides
// of that limit are tried.
TEST(EncryptFile, StoredNameOfMoreThan255CharactersIsRefused)
{
    WorkFolder folder;
    write_bytes("KEY", random_bytes(3000, 10));
    const std::string folder_name(150, 'd');
    std::filesystem::create_directory(folder_name);
    // Only the part after the last separator is stored, and only it counts;
    // the name is refused before the plain file is looked for.
    const std::string too_long = folder_name + "\\" + std::string(256, 'f');
    // The whole path has 150 + 1 + 255 = 406 characters and is still accepted, which shows that
    // the folder's part does not count towards the limit.
    const std::string longest = folder_name + "/" + std::string(255, 'f');
    const Bytes plain{2, 3};
    write_bytes(longest, plain);

    CapturedConsole refused;
    encrypt_printing(too_long.c_str(), "OUT", "KEY", refused.console());
    EXPECT_EQ(lines_of(refused), english_lines({Message::stored_name_too_long}));
    EXPECT_FALSE(file_exists("OUT"));

    CapturedConsole accepted;
    encrypt_printing(longest.c_str(), "OUT", "KEY", accepted.console());
    EXPECT_EQ(lines_of(accepted), success_lines);
    // Also covers the length byte at its largest value, 255, and a header of 280 bytes.
    expect_crypted(*read_bytes("OUT"), *read_bytes("KEY"), std::string(255, 'f'), plain);
}

// Fails the output at three stages: while bytes are written, when the file is closed, and when it
// is renamed to its final path. The old contents must survive all three, which holds only if the
// target is left alone until the commit.
TEST(EncryptFile, WriteAndCloseFailuresLeaveNoCryptedFile)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing. Each one
        // changes the faults it is given just before its run.
        void (*set_fault)(FileFaults&);
        Message reason;
    };
    const Case cases[] = {
        {"write", [](FileFaults& f) { f.write_budget = 0; }, Message::reason_disk_full},
        {"close", [](FileFaults& f) { f.fail_close_written = true; }, Message::reason_input_output_error},
        {"rename", [](FileFaults& f) { f.rename_errno = EROFS; }, Message::reason_read_only_file_system},
    };
    for (const Case& c : cases) {
        WorkFolder folder;
        write_bytes("P", random_bytes(100'000, 11));
        write_bytes("KEY", random_bytes(3000, 12));
        write_bytes("OUT", {'o', 'l', 'd'});
        const FileLayer& files = faulty_file_layer();
        c.set_fault(faults());
        CapturedConsole out;
        encrypt_printing("P", "OUT", "KEY", out.console(), files);
        // "Please wait" is expected first in every case, as the notice is raised before the first
        // write. An error that does not belong to the plain file's role is reported as
        // crypted_file_not_written.
        EXPECT_EQ(lines_of(out),
                  english_lines({Message::please_wait, Message::crypted_file_not_written, c.reason}))
            << c.what;
        EXPECT_EQ(read_bytes("OUT"), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(folder.entries(), (Names{"KEY", "OUT", "P"})) << c.what;
    }
}

TEST(EncryptFile, ReadFailureOfThePlainFileIsReported)
{
    WorkFolder folder;
    write_bytes("P", random_bytes(1000, 13));
    write_bytes("KEY", random_bytes(3000, 14));
    const FileLayer& files = faulty_file_layer();
    // The fault is tied to one path, so the key file still loads and the run gets as far as the
    // body before it fails.
    faults().path = "P";
    faults().fail_path_reads = true;
    CapturedConsole out;
    encrypt_printing("P", "OUT", "KEY", out.console(), files);
    const auto lines = lines_of(out);
    // Guards the index below: with fewer than two lines, size() - 2 would wrap round to a huge
    // number.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], english_text(Message::plain_file_not_read));
    EXPECT_EQ(lines.back(), english_text(Message::reason_input_output_error));
    EXPECT_FALSE(file_exists("OUT"));
    EXPECT_EQ(folder.entries(), (Names{"KEY", "P"}));
}

// A crypted file that cannot go back to its start takes the header first,
// with the CRC-32 of the plain file read by name; when that read fails, the
// message says so right after "please wait", before the body's own failure.
TEST(EncryptFile, PlainFileThatFailsItsCrcReadBeforeAHeaderFirstBodyIsReported)
{
    WorkFolder folder;
    write_bytes("P", random_bytes(1000, 15));
    write_bytes("KEY", random_bytes(3000, 16));
    const FileLayer& files = faulty_file_layer();
    faults().path = "P";
    faults().fail_path_reads = true;
    CapturedConsole out;
    // The null device cannot go back to its start, which makes encrypt_file choose the order with
    // the header first and read P by name for its CRC-32.
    encrypt_printing("P", NULL_DEVICE, "KEY", out.console(), files);
    // The failed CRC-32 read gives only a notice and the run goes on with 1 in the header. It is
    // the body's read of the same file that ends it, so both messages appear, in this order.
    EXPECT_EQ(lines_of(out), english_lines({Message::please_wait, Message::crc_file_not_opened,
                                            Message::plain_file_not_read, Message::reason_input_output_error}));
    EXPECT_EQ(folder.entries(), (Names{"KEY", "P"}));
}

TEST(EncryptFile, KeyFileThatIsNoRegularFileIsReadThrough)
{
    WorkFolder folder;
    const Bytes plain = random_bytes(333, 15);
    const Bytes key = random_bytes(70'000, 16);
    write_bytes("P", plain);
    write_bytes("KEY", key);
    const FileLayer& files = faulty_file_layer();
    faults().path = "KEY";
    // The key file is presented as something other than a regular file. Its full length must still
    // be found, since the offsets are drawn from that length and checked against all 70,000 bytes.
    faults().path_not_regular = true;
    CapturedConsole out;
    encrypt_printing("P", "OUT", "KEY", out.console(), files);
    EXPECT_EQ(lines_of(out), success_lines);
    expect_crypted(*read_bytes("OUT"), key, "P", plain);

    // Adds to the faults set above, so the key file is still not regular and now cannot be read
    // either. The failure comes before "please wait".
    faults().fail_path_reads = true;
    CapturedConsole failing;
    // Writes to a new name because OUT is already there from the first half, and its absence could
    // not be tested.
    encrypt_printing("P", "OUT2", "KEY", failing.console(), files);
    EXPECT_EQ(lines_of(failing), english_lines({Message::key_file_not_read, Message::reason_input_output_error}));
    EXPECT_FALSE(file_exists("OUT2"));
}

// Key-file byte i of the files below: the top byte of i * 2654435761.
Bytes spread_key(std::size_t length)
{
    // A fixed formula, so the crypted bytes below can be written down as constants. Byte i does
    // not depend on the length, so keys of different lengths begin alike.
    Bytes key(length);
    for (std::size_t i = 0; i < length; ++i) {
        // The product is meant to wrap at 32 bits, which unsigned arithmetic guarantees. For i = 1
        // it is 0x9E3779B1 and the byte is 0x9E; for i = 2 it wraps to 0x3C6EF362 and gives 0x3C.
        key[i] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(i) * 2654435761U) >> 24);
    }
    return key;
}

// Takes two digits for each byte, so "8109" gives 0x81 and 0x09. A single digit left at the end is
// dropped, and stoul throws if a pair does not start with a hex digit. Writing the bound as i + 1
// keeps an empty string from wrapping.
Bytes from_hex(const std::string& hex)
{
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Compares whole files with fixed bytes, so a change that altered the encrypting code and the test
// helpers in the same way would still be caught here. These constants must not be regenerated to
// make the test pass, or files already encrypted could stop decrypting unnoticed.
TEST(EncryptFile, GivenOffsetsGiveTheBytesThatEarlierVersionsWrote)
{
    // Crypted files that the version drawing its offsets from the clock
    // wrote for these offsets; byte j of each plain file is j * 37 + 5.
    struct Case {
        std::uint32_t key_length;
        std::uint32_t mix;
        std::uint32_t wheel;
        const char* name;
        std::size_t plain_length;
        const char* crypted;
    };
    // The header's key material is the same in all cases, so the first bytes differ only with the
    // digits. Offset 45770 has '4' as its fourth character where the shorter ones have a blank:
    // 0x20 ^ 0x34 is 0x14, and so is 0x8F ^ 0x9B.
    const Case cases[] = {
        {2000, 0, 608, "LETTER.TXT", 100,
         "8109078fcfc92045d9577f6dded7f75098229913b1fad2b5c0c6f58969296ea8671c1b6c4a9227a10608655f"
         "2966997684f2e3922c9751f81c7af67517fa6280d74f79494f01515fb4881554c2ebecd4b31896371773a06f"
         "43ac4d042f6f65e69a2e5514f77be55de316dcbf6d9e896ec6385847ad50e2b09eb4d128836fe83ca537b3d2"
         "3898ef"},
        {2000, 1744, 331, "LETTER.TXT", 100,
         "8109078fdede3441d9577f6dded2f45998229913b1fad2b5c0c6f58969296ea8671c1b2c61b8f78e2dc54d4e"
         "ef51ff17dc349ef3be10b2778ccfaea9b97a2194c21fa8c7697f4721b5a31476cf8989f725bb520704fabb3d"
         "dcc5d0eaa2ce427f74bd50dadb9c3e378b77c8e89d5ded82055cc694c1babec1a1e55d83e6b84e9c9ccd1441"
         "6c7c03"},
        {2000, 452, 0, "A", 1,
         "8109078fcfdd3547d9577f6ddec1e758932f9d75d387b1d9a4ac2d"},
        {2000, 1078, 624, "LETTER.TXT", 300,
         "8109078fded9374dd9577f6dded7f55c98229913b1fad2b5c0c6f5f362551caa1c1c68a7b0a9d3822ea26bce"
         "71ef09bfbeb6f2679f28bf84af779a3992e1c9c7fde2ecb93cf692694fd0dcdcaa97a2eb2283237042f3c888"
         "3ff2394145003865c4fd4439f3e703f3301bb007aef180fac5ce187e7dcea4202cc195313cb305ff0c438b6e"
         "5a198a633cd0556aae4aea66f64ef349e27e64efaecfb460fc53840744371f4ba1bf06b25927bf5e5cdc670c"
         "5142391229cd06fe59f580ce80ac8b4bff7c97a16479794f0a0ddf2dd5a2c8f40d4ee5028d6d66913342b8a2"
         "8c447f07bde2832386c7cd6f483f7bedc898ca607e87e72000f1100cee4b47e806903b87b776574c59c4080e"
         "1c482c4d77ce4faba323a3cea4d3fcd453e943fa83a9be38fd4304a51814b6cf2ca5a9521905253cd116f72a"
         "e295b3eaca64e38350cc914fc250a01d5b8523bfbadfe7a004b192"},
        {1376, 1120, 0, "P", 50,
         "8109078fded83245d9577f6ddec1e758933eee70dd89c5aba5a6ce09a7352f7c480d8356043fbee95090086c"
         "7979ad47443b0bbb627ab75ecd60521af4f8510016307b87ec181507f56b8ed2"},
        {70000, 45770, 45912, "LETTER.TXT", 100,
         "8109079bdade3745d9577f79cbd8f65a98229913b1fad2b5c0c6f58969296ea8671c1bd2da21aeadd9e092d9"
         "3da72509826de84458a8ab90ff06f72d250e5730f8d0bb2ee1f90b4af28eb4cecae5773209cd8124e7e441f0"
         "fb0d2aa4bb982a4969db3b7f334245fecce1cb49d59b249f072df681e02042d0530c556848417d344a366bfa"
         "43e281"},
    };
    for (const Case& c : cases) {
        WorkFolder folder;
        Bytes plain(c.plain_length);
        for (std::size_t j = 0; j < plain.size(); ++j) {
            // Wraps at 256 through the cast: j = 7 gives 264, stored as 8.
            plain[j] = static_cast<std::uint8_t>(j * 37 + 5);
        }
        write_bytes(c.name, plain);
        write_bytes("KEY", spread_key(c.key_length));
        CapturedConsole out;
        // The words are used up in order, mix offset first and wheel offset second. Swapping them
        // would select other blocks of the key.
        encrypt_printing(c.name, "OUT.CRY", "KEY", out.console(), system_file_layer(), std::nullopt,
                     given_words({c.mix, c.wheel}));
        EXPECT_EQ(lines_of(out), success_lines) << c.mix << " " << c.wheel;
        EXPECT_EQ(read_bytes("OUT.CRY"), from_hex(c.crypted)) << c.mix << " " << c.wheel;
    }
}

// Takes the first and the last valid offset of both blocks in all four pairings, then decrypts the
// result with the other mode as well as with the test's own helpers.
TEST(EncryptFile, OffsetsAtBothEndsOfTheKeyFileDecrypt)
{
    for (const std::uint32_t length : {1376U, 2000U, 70'001U}) {
        // The last place where a 256-byte block still fits. For 2000 bytes this is 1744, and the
        // block then ends exactly at the end of the file.
        const std::uint32_t mix_last = length - 256;
        const std::uint32_t wheel_last = length - 1376;
        // For the shortest key the last wheel offset is 0, so two of the four pairs are repeated
        // there. The longer keys make all four differ.
        const std::pair<std::uint32_t, std::uint32_t> offsets[] = {
            {0, 0}, {mix_last, wheel_last}, {mix_last, 0}, {0, wheel_last}};
        for (const auto& [mix, wheel] : offsets) {
            WorkFolder folder;
            const Bytes key = random_bytes(length, 20);
            const Bytes plain = random_bytes(5000, 21);
            write_bytes("KEY", key);
            write_bytes("P", plain);
            CapturedConsole out;
            encrypt_printing("P", "C", "KEY", out.console(), system_file_layer(), std::nullopt,
                         given_words({mix, wheel}));
            ASSERT_EQ(lines_of(out), success_lines);
            const Bytes crypted = *read_bytes("C");
            const Decoded decoded = decrypt_header(crypted, key, 1);
            // Shows that words within the valid range come out as the offsets unchanged, which the
            // fixed vectors above also rely on.
            EXPECT_EQ(decoded.mix_offset, mix);
            EXPECT_EQ(decoded.wheel_offset, wheel);
            expect_crypted(crypted, key, "P", plain);

            CapturedConsole back;
            PlainPath back_path{"BACK"};
            // Decrypts to another name, so that P stays in place and the result cannot be mistaken
            // for the input.
            decrypt_printing("C", "KEY", back_path, back.console());
            EXPECT_EQ(lines_of(back), english_lines({Message::please_wait, Message::file_decrypted,
                                                     Message::crc_ok}))
                << length << " " << mix << " " << wheel;
            EXPECT_EQ(read_bytes("BACK"), plain);
        }
    }
}

TEST(EncryptFile, RandomSourceThatFailsIsRefusedBeforeAnythingIsWritten)
{
    const RandomSource failing = [](std::span<std::uint8_t>) { return false; };
    // One that gives the mix offset and then fails.
    const RandomSource failing_second = given_words({5});
    for (const RandomSource* source : {&failing, &failing_second}) {
        // OUT exists already and NEW does not: the refusal must neither change an old file nor
        // create a new one.
        for (const char* crypted : {"OUT", "NEW"}) {
            WorkFolder folder;
            write_bytes("P", random_bytes(300, 22));
            write_bytes("KEY", random_bytes(3000, 23));
            write_bytes("OUT", {'o', 'l', 'd'});
            const FileLayer& files = faulty_file_layer();
            CapturedConsole out;
            encrypt_printing("P", crypted, "KEY", out.console(), files, std::nullopt, *source);
            EXPECT_EQ(lines_of(out), english_lines({Message::random_numbers_not_drawn})) << crypted;
            // Counts the writes themselves, which the folder listing could not show if bytes had
            // gone to an output that was later removed.
            EXPECT_EQ(faults().writes, 0) << crypted;
            EXPECT_EQ(read_bytes("OUT"), (Bytes{'o', 'l', 'd'}));
            EXPECT_EQ(folder.entries(), (Names{"KEY", "OUT", "P"})) << crypted;
        }
    }
}

TEST(EncryptFile, TwoEncryptionsOfOneFileTakeOtherKeyMaterial)
{
    // With a key file of 100,000 bytes, two fair draws agree in both
    // offsets with a probability below 1.1e-10.
    WorkFolder folder;
    // With this length there are 99,745 possible mix offsets and 98,625 wheel offsets, about 9.8e9
    // pairs, which is where the bound above comes from.
    const Bytes key = random_bytes(100'000, 24);
    write_bytes("KEY", key);
    write_bytes("P", random_bytes(1000, 25));
    CapturedConsole out;
    encrypt_printing("P", "ONE", "KEY", out.console());
    encrypt_printing("P", "TWO", "KEY", out.console());
    const Decoded one = decrypt_header(*read_bytes("ONE"), key, 1);
    const Decoded two = decrypt_header(*read_bytes("TWO"), key, 1);
    // One differing offset is enough. Asking for both to differ would make the test fail by chance
    // about once in 50,000 runs.
    EXPECT_TRUE(one.mix_offset != two.mix_offset || one.wheel_offset != two.wheel_offset);
    EXPECT_NE(read_bytes("ONE"), read_bytes("TWO"));
}

// ---- inputs that change under a run ------------------------------------------------

// The key file is read once, before the body: replaced or cut while the
// plain file is read, it changes nothing, and the crypted file decrypts with
// the key file as it was when the run began.
TEST(EncryptFile, AKeyFileReplacedOrCutDuringTheBodyChangesNothing)
{
    const Bytes key = random_bytes(3000, 41);
    const Bytes plain = random_bytes(100'000, 42);
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "replaced");
        WorkFolder folder;
        write_bytes("KEY", key);
        write_bytes("P", plain);
        const FileLayer& files = faulty_file_layer();
        faults().path = "P";
        // Halfway through the plain file, when the body is being encrypted and the key material
        // must already be in memory.
        faults().change_after = 50'000;
        faults().change = [cut] {
            if (cut) {
                // Leaves fewer bytes than a single block needs, so a later read of key material
                // could not succeed.
                std::filesystem::resize_file("KEY", 100);
            } else {
                // Keeps the length at 3000, so a late read would succeed and show itself only as
                // wrong bytes in the check below.
                write_bytes("KEY", random_bytes(3000, 43));  // cp other.key KEY
            }
        };
        CapturedConsole out;
        encrypt_printing("P", "OUT", "KEY", out.console(), files);
        EXPECT_EQ(lines_of(out), success_lines);
        expect_crypted(*read_bytes("OUT"), key, "P", plain);
    }
}

// A key file that ends before the length it had when the run began is not
// padded: the run fails and the crypted path keeps what it held.
TEST(EncryptFile, AKeyFileCutWhileItsKeyMaterialIsReadEndsTheRun)
{
    WorkFolder folder;
    write_bytes("KEY", random_bytes(3000, 44));
    write_bytes("P", random_bytes(1000, 45));
    write_bytes("OUT", {'o', 'l', 'd'});
    const FileLayer& files = faulty_file_layer();
    faults().path = "KEY";
    faults().change_after = MIX_BLOCK_SIZE + WHEEL_BLOCK_SIZE;  // the header's key material is read
    // The body's wheel block ends at byte 1376 or later wherever it starts, so with 1000 bytes
    // left it cannot be read in full. The result does not depend on the offsets drawn.
    faults().change = [] { std::filesystem::resize_file("KEY", 1000); };
    CapturedConsole out;
    encrypt_printing("P", "OUT", "KEY", out.console(), files);
    EXPECT_EQ(lines_of(out), english_lines({Message::key_file_not_read}));
    EXPECT_EQ(read_bytes("OUT"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(folder.entries(), (Names{"KEY", "OUT", "P"}));
}

// A plain file that grows or shrinks while it is read gives no crypted
// file: what was read is of no one version of it. Into a file the plain file
// is read once; into a device (a pipe, say) twice, the CRC-32 first, and a
// change in either pass counts.
TEST(EncryptFile, APlainFileThatChangesWhileItIsReadIsNotEncrypted)
{
    constexpr std::size_t SIZE = 100'000;
    struct Case {
        const char* name;
        const char* crypted;
        std::size_t at;  // bytes of the plain file read when it changes
        bool grow;
    };
    // The position counts over both passes: 50,000 falls in the CRC-32 pass, 100,000 between the
    // passes, and 150,000 in the middle of the body's pass.
    const Case cases[] = {
        {"grows, read once", "OUT", SIZE / 2, true},
        {"cut, read once", "OUT", SIZE / 2, false},
        {"grows at the end, read once", "OUT", SIZE, true},
        {"grows in the CRC-32 pass", NULL_DEVICE, SIZE / 2, true},
        {"cut in the CRC-32 pass", NULL_DEVICE, SIZE / 2, false},
        {"grows between the passes", NULL_DEVICE, SIZE, true},
        {"cut in the body's pass", NULL_DEVICE, SIZE + SIZE / 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkFolder folder;
        write_bytes("KEY", random_bytes(3000, 46));
        write_bytes("P", random_bytes(SIZE, 47));
        write_bytes("OUT", {'o', 'l', 'd'});
        const FileLayer& files = faulty_file_layer();
        faults().path = "P";
        faults().change_after = c.at;
        faults().change = [grow = c.grow] {
            if (grow) {
                std::FILE* plain = std::fopen("P", "ab");
                // Appends four bytes, so the size goes from 100,000 to 100,004. When this happens
                // after the last byte was read, the number of bytes read may still be right, and
                // the size compared at the end gives the change away.
                std::fputs("more", plain);
                std::fclose(plain);
            } else {
                // Shorter than what the current pass has already read, so that pass ends early as
                // well as leaving a different size.
                std::filesystem::resize_file("P", 30'000);
            }
        };
        CapturedConsole out;
        encrypt_printing("P", c.crypted, "KEY", out.console(), files);
        EXPECT_EQ(lines_of(out), english_lines({Message::please_wait, Message::plain_file_changed}));
        // The change is cleared once it has been made, so one that is still set would mean the run
        // never reached the chosen position.
        EXPECT_FALSE(faults().change) << "the change was made";
        EXPECT_EQ(read_bytes("OUT"), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(folder.entries(), (Names{"KEY", "OUT", "P"}));
    }
}

}  // namespace
