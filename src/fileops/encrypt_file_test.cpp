/*
 * Runs encrypt_file in fresh work folders and checks the messages, the crypted file and the files
 * left behind. The body offsets are drawn from the clock, so no fixed output can be expected:
 * decrypt_header first recovers the offsets from the header, whose keystream starts at offsets 0
 * and 0, and expect_crypted then uses them to undo the body. The failure tests swap in the faulty
 * file layer or bad paths, and check that the crypted path keeps its old content, or stays absent,
 * with no extra file in the folder.
 */
#include "fileops/encrypt_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fileops/crypt_test_files.h"

namespace {

using Names = std::vector<std::string>;

// What decrypt_header recovers: the header with its keystream removed, and the two offsets that
// the body's keystream was made with.
struct Decoded {
    Bytes header;  // the plain header bytes
    std::uint32_t mix_offset;
    std::uint32_t wheel_offset;
};

// Decrypts the header of `crypted` with the header key material of `key`
// and reads the two offsets from their digits.
Decoded decrypt_header(const Bytes& crypted, const Bytes& key, std::size_t name_length)
{
    // Two offsets of 8 characters, one length byte and 8 CRC digits make 25; the name comes on
    // top.
    const std::size_t length = 25 + name_length;
    // This check does not stop the function, so the loop below also stops at the end of a crypted
    // file that is too short.
    EXPECT_GE(crypted.size(), length);
    const Bytes stream = keystream_of(key, 0, 0, length);
    Decoded decoded{Bytes(length), 0, 0};
    for (std::size_t i = 0; i < length && i < crypted.size(); ++i) {
        decoded.header[i] = crypted[i] ^ stream[i];
    }
    const std::string text(decoded.header.begin(), decoded.header.end());
    // Each offset is cut out at its 8 characters first, since two full-width numbers would
    // otherwise run together. strtoul skips the blanks that pad a shorter one.
    decoded.mix_offset = static_cast<std::uint32_t>(std::strtoul(text.substr(0, 8).c_str(), nullptr, 10));
    decoded.wheel_offset = static_cast<std::uint32_t>(std::strtoul(text.substr(8, 8).c_str(), nullptr, 10));
    return decoded;
}

// The header bytes as printf formats them.
Bytes formatted_header(std::uint32_t mix, std::uint32_t wheel, const std::string& name,
                       std::uint32_t crc)
{
    char numbers[24];
    // Offsets are padded with blanks, not zeros: 1120 becomes four blanks and "1120". The CRC
    // below is padded with zeros and written in capitals.
    std::snprintf(numbers, sizeof numbers, "%8lu%8lu", static_cast<unsigned long>(mix),
                  static_cast<unsigned long>(wheel));
    char check[16];
    std::snprintf(check, sizeof check, "%08lX", static_cast<unsigned long>(crc));
    // The length is one raw byte, not digits: a name of 10 characters gives 0x0A.
    const std::string text = std::string(numbers) + static_cast<char>(name.size()) + name + check;
    return Bytes(text.begin(), text.end());
}

// Checks every byte of a crypted file made from `plain` stored as `name`.
void expect_crypted(const Bytes& crypted, const Bytes& key, const std::string& name,
                    const Bytes& plain)
{
    // A wrong size ends this helper here, which keeps the iterator arithmetic for the body within
    // the file.
    ASSERT_EQ(crypted.size(), 25 + name.size() + plain.size());
    const Decoded decoded = decrypt_header(crypted, key, name.size());
    // From mix_offset 256 bytes of the key file must remain, and from wheel_offset 1376. With a
    // key of 5000 bytes the offsets are thus at most 4744 and 3624.
    EXPECT_LE(decoded.mix_offset + 256, key.size());
    EXPECT_LE(decoded.wheel_offset + 1376, key.size());
    EXPECT_EQ(decoded.header,
              formatted_header(decoded.mix_offset, decoded.wheel_offset, name, crc32_of(plain)));
    // The body's keystream starts afresh from the offsets found in the header; it does not
    // continue the header's run.
    const Bytes stream = keystream_of(key, decoded.mix_offset, decoded.wheel_offset, plain.size());
    Bytes body(crypted.begin() + static_cast<std::ptrdiff_t>(25 + name.size()), crypted.end());
    for (std::size_t i = 0; i < body.size(); ++i) {
        body[i] ^= stream[i];
    }
    // Compared as a plain truth value, so that a mismatch does not print the whole content.
    EXPECT_TRUE(body == plain);
}

// The two lines of a run that succeeded; a comparison with them also fails on any additional
// message.
const std::vector<std::string> success_lines =
    english_lines({Message::please_wait, Message::file_encrypted});

// Covers bodies from no byte at all to several buffers, and checks that the plain file and the key
// file come out unchanged.
TEST(EncryptFile, WritesHeaderAndBodyWithTheirTwoKeystreamRuns)
{
    struct Case {
        std::string plain_path;
        std::string stored_name;
        std::size_t size;
    };
    // The empty file still gives a header: with the name "EMPTY" the crypted file has 25 + 5 = 30
    // bytes.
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
    // The second argument differs between key and plain data, here and in the other tests, so that
    // the two do not hold the same bytes.
    const Bytes key = random_bytes(5000, 1);
    for (const Case& c : cases) {
        // Each case gets its own folder, so OUT.CRY cannot be left over from the case before.
        WorkFolder folder;
        std::filesystem::create_directory("sub");
        const Bytes plain = random_bytes(c.size, 2);
        write_bytes(c.plain_path, plain);
        write_bytes("KEY", key);
        CapturedConsole out;
        encrypt_file(c.plain_path.c_str(), "OUT.CRY", "KEY", out.console());
        EXPECT_EQ(lines_of(out), success_lines) << c.plain_path;
        const auto crypted = read_bytes("OUT.CRY");
        ASSERT_TRUE(crypted) << c.plain_path;
        expect_crypted(*crypted, key, c.stored_name, plain);
        EXPECT_EQ(read_bytes(c.plain_path), plain);
        EXPECT_EQ(read_bytes("KEY"), key);
    }
}

TEST(EncryptFile, OneByteFileNamedATxtGives31Bytes)
{
    WorkFolder folder;
    write_bytes("A.TXT", {'x'});
    write_bytes("KEY", random_bytes(2000, 3));
    CapturedConsole out;
    encrypt_file("A.TXT", "A.CRY", "KEY", out.console());
    // 25 fixed header bytes, 5 for "A.TXT" and 1 of body.
    EXPECT_EQ(read_bytes("A.CRY")->size(), 31U);
}

// The limit is WHEEL_BLOCK_SIZE: a shorter key file has no room for even one wheel block.
TEST(EncryptFile, KeyFileOf1375BytesIsRefusedAnd1376Accepted)
{
    {
        WorkFolder folder;
        write_bytes("P", {1, 2, 3});
        write_bytes("KEY", random_bytes(1375, 4));
        write_bytes("OUT", {'o', 'l', 'd'});
        CapturedConsole out;
        encrypt_file("P", "OUT", "KEY", out.console());
        // The refusal is the only line, because please_wait is said after the length check.
        EXPECT_EQ(lines_of(out), english_lines({Message::key_file_short_encrypt}));
        EXPECT_EQ(read_bytes("OUT"), (Bytes{'o', 'l', 'd'}));
        // The crypted file has been created by then but not committed, so no trace of it may
        // remain beside the old OUT.
        EXPECT_EQ(folder.entries(), (Names{"KEY", "OUT", "P"}));
    }
    // With 1376 bytes wheel_offset can only be 0 and mix_offset at most 1120.
    WorkFolder folder;
    // Smallest key accepted: 1376 - 1376 leaves 0 as the only wheel_offset, and 1376 - 256 gives
    // 1120 as the highest mix_offset.
    const Bytes key = random_bytes(1376, 5);
    const Bytes plain = random_bytes(100, 6);
    write_bytes("P", plain);
    write_bytes("KEY", key);
    CapturedConsole out;
    encrypt_file("P", "OUT", "KEY", out.console());
    EXPECT_EQ(lines_of(out), success_lines);
    const Bytes crypted = *read_bytes("OUT");
    expect_crypted(crypted, key, "P", plain);
    const Decoded decoded = decrypt_header(crypted, key, 1);
    EXPECT_EQ(decoded.wheel_offset, 0U);
    EXPECT_LE(decoded.mix_offset, 1120U);
}

TEST(EncryptFile, FailuresBeforeWritingLeaveTheCryptedPathAsItWas)
{
    struct Case {
        const char* plain;
        const char* crypted;
        const char* key;
        Message message;
    };
    // Each row breaks one path and keeps the other two good, so the message names the file at
    // fault. "NO/OUT" lies in a folder that does not exist, and the empty paths must fail like
    // missing files.
    const Case cases[] = {
        {"MISSING", "OUT", "KEY", Message::plain_file_not_opened},
        {"P", "OUT", "MISSING", Message::key_file_not_opened},
        {"P", "OUT", "", Message::key_file_not_opened},
        {"P", "NO/OUT", "KEY", Message::crypted_file_not_opened},
        {"P", "", "KEY", Message::crypted_file_not_opened},
        {"", "OUT", "KEY", Message::plain_file_not_opened},
    };
    for (const Case& c : cases) {
        WorkFolder folder;
        write_bytes("P", {9, 8, 7});
        write_bytes("KEY", random_bytes(3000, 7));
        write_bytes("OUT", {'o', 'l', 'd'});
        CapturedConsole out;
        encrypt_file(c.plain, c.crypted, c.key, out.console());
        EXPECT_EQ(lines_of(out), english_lines({c.message})) << c.plain << " " << c.crypted;
        // With a bad key path OUT has already been opened for writing, so this also shows that an
        // output dropped without commit() leaves the old bytes.
        EXPECT_EQ(read_bytes("OUT"), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(folder.entries(), (Names{"KEY", "OUT", "P"}));
    }
}

// Files are compared by identity, not by the spelling of their paths, so a second name or a detour
// through a folder must be caught as well.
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
        // LINK is another name of the file P itself; writing to it would otherwise touch the plain
        // file.
        give_second_name("P", "LINK");
        CapturedConsole out;
        encrypt_file("P", crypted, "KEY", out.console());
        EXPECT_EQ(lines_of(out), english_lines({Message::same_file})) << crypted;
        EXPECT_EQ(read_bytes("P"), plain);
        EXPECT_EQ(read_bytes("KEY"), key);
        // The refusal comes before the output is created, so the folder holds just what the test
        // put there.
        EXPECT_EQ(folder.entries(), (Names{"KEY", "LINK", "P", "sub"}));
    }
}

TEST(EncryptFile, StoredNameOfMoreThan255CharactersIsRefused)
{
    WorkFolder folder;
    write_bytes("KEY", random_bytes(3000, 10));
    const std::string folder_name(150, 'd');
    std::filesystem::create_directory(folder_name);
    // Only the part after the last separator is stored, and only it counts;
    // the name is refused before the plain file is looked for.
    const std::string too_long = folder_name + "\\" + std::string(256, 'f');
    const std::string longest = folder_name + "/" + std::string(255, 'f');
    const Bytes plain{2, 3};
    write_bytes(longest, plain);

    CapturedConsole refused;
    encrypt_file(too_long.c_str(), "OUT", "KEY", refused.console());
    EXPECT_EQ(lines_of(refused), english_lines({Message::stored_name_too_long}));
    EXPECT_FALSE(file_exists("OUT"));

    CapturedConsole accepted;
    encrypt_file(longest.c_str(), "OUT", "KEY", accepted.console());
    EXPECT_EQ(lines_of(accepted), success_lines);
    expect_crypted(*read_bytes("OUT"), *read_bytes("KEY"), std::string(255, 'f'), plain);
}

// A fault late in the run must still leave the old crypted file, as its content is replaced only
// when commit() succeeds.
TEST(EncryptFile, WriteAndCloseFailuresLeaveNoCryptedFile)
{
    struct Case {
        const char* what;
        // A pointer to a member of Faults, so that one loop can switch on a different fault in
        // each case.
        bool Faults::*fault;
    };
    const Case cases[] = {
        {"write", &Faults::fail_write},
        {"close", &Faults::fail_close_written},
        {"rename", &Faults::fail_rename},
    };
    for (const Case& c : cases) {
        WorkFolder folder;
        // Large enough that a failure has a long body to interrupt, not just a header.
        write_bytes("P", random_bytes(100'000, 11));
        write_bytes("KEY", random_bytes(3000, 12));
        write_bytes("OUT", {'o', 'l', 'd'});
        const FileLayer& files = faulty_file_layer();
        faults().*c.fault = true;
        CapturedConsole out;
        encrypt_file("P", "OUT", "KEY", out.console(), files);
        // please_wait comes first here, because these faults strike after the paths and the key
        // length have been accepted.
        EXPECT_EQ(lines_of(out),
                  english_lines({Message::please_wait, Message::crypted_file_not_written}))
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
    // Limits the read fault to the plain file; the key file must stay readable for the run to get
    // as far as the body.
    faults().path = "P";
    faults().fail_read = true;
    CapturedConsole out;
    encrypt_file("P", "OUT", "KEY", out.console(), files);
    const auto lines = lines_of(out);
    ASSERT_FALSE(lines.empty());
    // Only the last line is compared, since file_crc32 reads the same file earlier and is given
    // the console too.
    EXPECT_EQ(lines.back(), english_text(Message::plain_file_not_read));
    EXPECT_FALSE(file_exists("OUT"));
    EXPECT_EQ(folder.entries(), (Names{"KEY", "P"}));
}

// The plain file must be regular because it is read twice by the run, but the key file need not
// be: its length is then found without a size from the system.
TEST(EncryptFile, KeyFileThatIsNoRegularFileIsReadThrough)
{
    WorkFolder folder;
    const Bytes plain = random_bytes(333, 15);
    const Bytes key = random_bytes(70'000, 16);
    write_bytes("P", plain);
    write_bytes("KEY", key);
    const FileLayer& files = faulty_file_layer();
    faults().path = "KEY";
    // KEY is an ordinary file on disk; the faulty layer only reports it as not regular, which lets
    // the test run on every system.
    faults().path_not_regular = true;
    CapturedConsole out;
    encrypt_file("P", "OUT", "KEY", out.console(), files);
    EXPECT_EQ(lines_of(out), success_lines);
    expect_crypted(*read_bytes("OUT"), key, "P", plain);

    // The path is still KEY, so the read fault now hits the key file.
    faults().fail_read = true;
    CapturedConsole failing;
    encrypt_file("P", "OUT2", "KEY", failing.console(), files);
    // No please_wait this time: the failure already shows while the key's length is being
    // determined.
    EXPECT_EQ(lines_of(failing), english_lines({Message::key_file_not_read}));
    EXPECT_FALSE(file_exists("OUT2"));
}

}  // namespace
