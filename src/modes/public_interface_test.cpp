// The library's public calls, as a program outside the tree uses them: a
// whole round trip, what they refuse before the core sees it, the details
// of a failure, and a header read.
#include "orvan/orvan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "format/crypted_header.h"
#include "testing/crypt_test_files.h"
#include "testing/recorded_events_testing.h"

namespace {

using Recorded = RecordedEvents<orvan::Events, orvan::Events::Notice>;

TEST(PublicInterface, MakesAKeyFileEncryptsAndDecryptsUnderTheStoredName)
{
    WorkFolder folder;
    const Bytes plain = random_bytes(150'000, 7);
    write_bytes("letter.txt", plain);

    Recorded made;
    std::string authentication = "open sesame";
    // 5000 is above the least length of 2000, so no "length raised" comes before "working" in the
    // events below.
    const orvan::Result key = orvan::make_key_file(authentication, "office.key", 5000, &made);
    EXPECT_EQ(key.outcome, orvan::Outcome::key_file_created);
    EXPECT_TRUE(key.succeeded());
    EXPECT_EQ(read_bytes("office.key")->size(), 5000U);
    EXPECT_EQ(made.seen, (std::vector<std::string>{"working", "begins 5000", "ends after 5000"}));

    Recorded encrypted;
    EXPECT_EQ(orvan::encrypt_file("letter.txt", "letter.cry", "office.key", &encrypted).outcome,
              orvan::Outcome::file_encrypted);
    EXPECT_EQ(encrypted.seen, (std::vector<std::string>{"working", "begins 150000", "ends after 150000"}));

    // Frees the stored name: decrypting without a plain path refuses to replace a file that stands
    // there.
    std::filesystem::rename("letter.txt", "original.txt");
    // With no plain path given, the plain file is named from the header, and stored_name tells the
    // caller which name that was.
    const orvan::Result decrypted = orvan::decrypt_file("letter.cry", "office.key");
    EXPECT_EQ(decrypted.outcome, orvan::Outcome::decrypted);
    EXPECT_TRUE(decrypted.succeeded());
    EXPECT_EQ(decrypted.stored_name, "letter.txt");
    EXPECT_EQ(read_bytes("letter.txt"), plain);

    // Under the stored name again: refused, as it is taken now.
    const orvan::Result again = orvan::decrypt_file("letter.cry", "office.key");
    EXPECT_EQ(again.outcome, orvan::Outcome::plain_file_exists);
    EXPECT_FALSE(again.succeeded());
    EXPECT_EQ(again.stored_name, "letter.txt");
}

TEST(PublicInterface, TheAuthenticationIsWipedWhateverTheOutcome)
{
    struct Case {
        const char* name;
        std::string authentication;
        orvan::Outcome expected;
    };
    // The lengths 255 and 256 lie on either side of the limit. The text with a zero byte is built
    // with its length, 4 + 1 + 6 = 11; without that the string would end at "open" and be usable.
    const std::vector<Case> cases = {
        {"used", "open sesame", orvan::Outcome::key_file_created},
        {"longest", std::string(255, 'a'), orvan::Outcome::key_file_created},
        {"one byte too long", std::string(256, 'a'), orvan::Outcome::authentication_not_usable},
        {"with a zero byte", std::string("open\0sesame", 11), orvan::Outcome::authentication_not_usable},
        {"empty", "", orvan::Outcome::authentication_missing},
    };
    for (const Case& tried : cases) {
        SCOPED_TRACE(tried.name);
        WorkFolder folder;
        // A copy, as the call empties the string it is given and the cases are const.
        std::string authentication = tried.authentication;
        // Taken before the call, because afterwards the string is empty and no longer tells where
        // its characters were or how many. Nothing may assign to `authentication` until they have
        // been compared.
        const char* const held = authentication.data();
        const std::size_t size = authentication.size();
        EXPECT_EQ(orvan::make_key_file(authentication, "KEY", 2000).outcome, tried.expected);
        // clear() alone would satisfy this, and would also zero the first character; it is the
        // remaining characters compared below that show the wipe.
        EXPECT_TRUE(authentication.empty());
        // clear() keeps the string's memory: the characters it held are zero.
        EXPECT_EQ(std::string(held, size), std::string(size, '\0'));
        // A refused authentication must leave no key file behind.
        EXPECT_EQ(file_exists("KEY"), tried.expected == orvan::Outcome::key_file_created);
    }
}

TEST(PublicInterface, APathTheSystemWouldReadOtherwiseIsRefusedBeforeAnyFileIsTouched)
{
    WorkFolder folder;
    write_bytes("P", random_bytes(100, 1));
    write_bytes("KEY", random_bytes(5000, 2));
    // Six bytes with a zero in second place: as a C string this would be just "C", a different
    // file from the one the caller named.
    const std::string cut("C\0.txt", 6);
    const std::string too_long(4096, 'n');
    EXPECT_EQ(orvan::encrypt_file("P", cut, "KEY").outcome, orvan::Outcome::path_not_usable);
    EXPECT_EQ(orvan::encrypt_file(too_long, "C", "KEY").outcome, orvan::Outcome::path_not_usable);
    // "P" is no crypted file, but that never comes to light: the path check comes first and
    // decides the outcome.
    EXPECT_EQ(orvan::decrypt_file("P", "KEY", cut).outcome, orvan::Outcome::path_not_usable);
    EXPECT_EQ(orvan::decrypt_file("P", "KEY", too_long).outcome, orvan::Outcome::path_not_usable);
    std::string authentication = "secret";
    // The authentication is a usable one, so the call gets past that check and it is the path that
    // is refused.
    EXPECT_EQ(orvan::make_key_file(authentication, cut, 2000).outcome, orvan::Outcome::path_not_usable);
    // No "C" here, so the cut name did not reach the system in its shortened form.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"KEY", "P"}));
}

TEST(PublicInterface, AFailureTellsTheSystemsErrorTheFileAndTheKeyLengthNeeded)
{
    WorkFolder folder;
    write_bytes("P", random_bytes(100, 1));
    const orvan::Result no_key = orvan::encrypt_file("P", "C", "missing.key");
    EXPECT_EQ(no_key.outcome, orvan::Outcome::key_file_not_opened);
    EXPECT_EQ(no_key.error_number, ENOENT);
    EXPECT_EQ(no_key.error_file, orvan::File::key);

    // Both inputs are missing, and the crypted file is the one reported: decrypting fails on it
    // before the key file.
    const orvan::Result no_crypted = orvan::decrypt_file("missing.cry", "missing.key", "P2");
    EXPECT_EQ(no_crypted.outcome, orvan::Outcome::crypted_file_not_opened);
    EXPECT_EQ(no_crypted.error_number, ENOENT);
    EXPECT_EQ(no_crypted.error_file, orvan::File::crypted);

    // A body drawn from far into the key file, and a key file that ends
    // before: the header decrypts, the body cannot.
    const Bytes key = random_bytes(60'000, 3);
    // The mix offset decides the length needed: 50'000 + 256 = 50'256, against 40'000 + 1376 =
    // 41'376 for the wheel offset.
    write_bytes("C", crypted_from_parts(key, make_header(50'000, 40'000, "P", 0), random_bytes(100, 4)));
    // The first 2000 bytes of the same key, not another key: they are enough to decrypt the
    // header, so the run gets as far as finding the key file short instead of reporting a wrong
    // key.
    write_bytes("SHORT", Bytes(key.begin(), key.begin() + 2000));
    const orvan::Result short_key = orvan::decrypt_file("C", "SHORT", "P2");
    EXPECT_EQ(short_key.outcome, orvan::Outcome::key_file_short_decrypt);
    EXPECT_EQ(short_key.key_length_needed, 50'256U);
    // Neither failed run left a "C" or "P2" of its own; the "C" listed is the one written above.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"C", "P", "SHORT"}));
}

TEST(PublicInterface, ReadsAHeaderWithTheKeyFileAndWritesNothing)
{
    WorkFolder folder;
    const Bytes key = random_bytes(10'000, 5);
    const Bytes plain = random_bytes(3000, 6);
    write_bytes("KEY", key);
    // Here the wheel offset decides the key length: 5678 + 1376 = 7054, against 1234 + 256 = 1490
    // for the mix offset. The CRC-32 is a made-up number, not one computed from `plain`, so the
    // read below can only be reporting what is stored.
    write_bytes("C", crypted_from_parts(key, make_header(1234, 5678, "letters/june.txt", 0x0BADCAFE), plain));
    write_bytes("OTHER", random_bytes(10'000, 8));

    const orvan::HeaderResult read = orvan::read_header("C", "KEY");
    ASSERT_EQ(read.outcome, orvan::Outcome::header_read);
    // An ASSERT, since the lines below dereference the optional header.
    ASSERT_TRUE(read.header);
    EXPECT_EQ(read.header->stored_name, "letters/june.txt");
    EXPECT_EQ(read.header->mix_offset, 1234U);
    EXPECT_EQ(read.header->wheel_offset, 5678U);
    EXPECT_EQ(read.header->plain_crc, 0x0BADCAFEU);
    // 25 bytes and the 16 characters of "letters/june.txt"; the 3000 bytes of the body follow from
    // offset 41 to the end of the file.
    EXPECT_EQ(read.header->body_offset, 25U + 16U);
    EXPECT_EQ(read.header->body_length, 3000U);
    EXPECT_EQ(read.header->key_length_needed, 5678U + 1376U);

    // OTHER is as long as KEY, so only its content can be what makes the header unreadable.
    const orvan::HeaderResult wrong_key = orvan::read_header("C", "OTHER");
    EXPECT_EQ(wrong_key.outcome, orvan::Outcome::wrong_key_or_damaged);
    EXPECT_FALSE(wrong_key.header);
    EXPECT_EQ(orvan::read_header("missing", "KEY").outcome, orvan::Outcome::crypted_file_not_opened);
    EXPECT_EQ(orvan::read_header("C", "missing").outcome, orvan::Outcome::key_file_not_opened);
    EXPECT_EQ(orvan::read_header(std::string("C\0x", 3), "KEY").outcome, orvan::Outcome::path_not_usable);
    // The stored name "letters/june.txt" made neither a folder nor a file: reading a header only
    // reports the name.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"C", "KEY", "OTHER"}));
}

}  // namespace
