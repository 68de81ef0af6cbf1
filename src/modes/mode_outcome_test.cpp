// What the modes return and tell, read as values: the details that a
// front-end's message needs, and the events in the order they happen.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "modes/decrypt_file.h"
#include "modes/encrypt_file.h"
#include "modes/make_key_file.h"
#include "testing/crypt_test_files.h"
#include "testing/recorded_events_testing.h"

namespace {

using Recorded = RecordedEvents<RunEvents, Notice>;

// Copies `text` with its zero byte, without measuring it, so it must be shorter than a PlainPath;
// the tests pass only short literals.
PlainPath plain_path_of(const char* text)
{
    PlainPath path{};
    std::strcpy(path.data(), text);
    return path;
}

TEST(ModeOutcome, EachModeTellsItsWorkBetweenItsChecksAndItsEnd)
{
    WorkFolder folder;
    const Bytes plain = random_bytes(200'000, 1);
    write_bytes("P", plain);
    {
        Recorded events;
        std::string authentication = "secret";
        EXPECT_EQ(make_key_file(authentication, "KEY", 100, events).outcome, Outcome::key_file_created);
        // The 100 asked for is under the least length of 2000, so "length raised" comes first, and
        // the work is then counted in the raised 2000 bytes.
        EXPECT_EQ(events.seen, (std::vector<std::string>{"length raised", "working", "begins 2000", "ends after 2000"}));
    }
    {
        Recorded events;
        EXPECT_EQ(encrypt_file("P", "C", "KEY", events).outcome, Outcome::file_encrypted);
        EXPECT_EQ(events.seen, (std::vector<std::string>{"working", "begins 200000", "ends after 200000"}));
    }
    {
        Recorded events;
        PlainPath target = plain_path_of("OUT");
        const ModeOutcome outcome = decrypt_file("C", "KEY", target, events);
        EXPECT_EQ(outcome.outcome, Outcome::decrypted);
        EXPECT_FALSE(outcome.stored_name);  // -f named the plain file
        EXPECT_EQ(outcome.header_stored_name, "P");
        // 200000 bytes take at least four chunks of up to 64 KiB (three full ones make 196608),
        // yet the list holds no entry for each advance; the total shows in the last event.
        EXPECT_EQ(events.seen, (std::vector<std::string>{"working", "begins 200000", "ends after 200000"}));
        EXPECT_EQ(read_bytes("OUT"), plain);
    }
    // A refusal tells no work at all.
    write_bytes("SHORT", random_bytes(1375, 2));
    Recorded events;
    // One byte under the 1376 that encrypting needs, so the run is refused before Notice::working.
    EXPECT_EQ(encrypt_file("P", "C", "SHORT", events).outcome, Outcome::key_file_short_encrypt);
    EXPECT_TRUE(events.seen.empty());
}

TEST(ModeOutcome, CarriesTheStoredNameAndTheLengthNeeded)
{
    WorkFolder folder;
    const Bytes key = random_bytes(3000, 2);
    write_bytes("KEY", key);
    // The key file is long enough here: wheel offset 200 needs 200 + 1376 = 1576 of its 3000
    // bytes. Only the taken name stands in the way, so the refusal can be no other.
    write_bytes("C", crypted_from_parts(key, make_header(1000, 200, "DIR\\TAKEN.TXT", 0), {}));
    write_bytes("TAKEN.TXT", {'o', 'l', 'd'});
    RunEvents quiet;
    // An empty path makes the mode name the plain file itself, by the last part of the stored
    // name. "DIR\TAKEN.TXT" thus meets the existing TAKEN.TXT, while stored_name still tells the
    // whole name.
    PlainPath from_header{};
    const ModeOutcome taken = decrypt_file("C", "KEY", from_header, quiet);
    EXPECT_EQ(taken.outcome, Outcome::plain_file_exists);
    EXPECT_EQ(taken.stored_name, "DIR\\TAKEN.TXT");
    EXPECT_EQ(read_bytes("TAKEN.TXT"), (Bytes{'o', 'l', 'd'}));

    // Mix offset 4000 needs 4000 + 256 = 4256 key bytes, more than the 3000 there are. The header
    // itself still decrypts, which is why both names are set beside the refusal.
    write_bytes("C", crypted_from_parts(key, make_header(4000, 200, "X", 0), {}));
    PlainPath again{};
    const ModeOutcome short_key = decrypt_file("C", "KEY", again, quiet);
    EXPECT_EQ(short_key.outcome, Outcome::key_file_short_decrypt);
    EXPECT_EQ(short_key.key_length_needed, 4256U);
    EXPECT_EQ(short_key.stored_name, "X");
    EXPECT_EQ(short_key.header_stored_name, "X");
    // Before the header decrypted there is none.
    write_bytes("OTHER", random_bytes(3000, 3));
    PlainPath named = plain_path_of("OUT");
    EXPECT_FALSE(decrypt_file("C", "OTHER", named, quiet).header_stored_name);
}

TEST(ModeOutcome, AFailedFileStepTellsTheSystemsErrorAndTheFile)
{
    struct Case {
        const char* name;
        const char* plain;
        const char* crypted;
        const char* key;
        void (*fault)(FileFaults&);  // nothing: the system's own file layer
        Outcome outcome;
        int error;
        FileRole file;
    };
    // The read budget of 5000 bytes is above the 3000 of the key file and below the 300'000 of the
    // plain file, so that failure falls on the plain file.
    const Case cases[] = {
        {"missing key file", "P", "C", "NO_KEY", nullptr, Outcome::key_file_not_opened, ENOENT, FileRole::key},
        {"folder as plain file", "DIR", "C", "KEY", nullptr, Outcome::plain_file_not_opened, EISDIR, FileRole::plain},
        {"crypted file in a missing folder", "P", "NO/C", "KEY", nullptr, Outcome::crypted_file_not_opened, ENOENT,
         FileRole::crypted},
        {"full disk", "P", "C", "KEY", [](FileFaults& f) { f.write_budget = 0; }, Outcome::crypted_file_not_written,
         ENOSPC, FileRole::crypted},
        {"failed rename", "P", "C", "KEY", [](FileFaults& f) { f.rename_errno = EXDEV; },
         Outcome::crypted_file_not_written, EXDEV, FileRole::crypted},
        {"failed read", "P", "C", "KEY", [](FileFaults& f) { f.read_budget = 5000; }, Outcome::plain_file_not_read,
         EIO, FileRole::plain},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that a "C" left by one case cannot be taken for the
        // output of the next.
        WorkFolder folder;
        std::filesystem::create_directory("DIR");
        write_bytes("P", random_bytes(300'000, 3));
        write_bytes("KEY", random_bytes(3000, 4));
        RunEvents quiet;
        const FileLayer* files = &system_file_layer();
        if (c.fault != nullptr) {
            files = &faulty_file_layer();
            c.fault(faults());
        }
        // An earlier failure's errno is not taken for this one's.
        errno = ENOTTY;
        const ModeOutcome outcome = encrypt_file(c.plain, c.crypted, c.key, quiet, *files);
        EXPECT_EQ(outcome.outcome, c.outcome) << c.name;
        // An ASSERT, as the next lines dereference the optional; a missing cause ends the whole
        // test, later cases included.
        ASSERT_TRUE(outcome.cause) << c.name;
        EXPECT_EQ(outcome.cause->number, c.error) << c.name;
        EXPECT_EQ(outcome.cause->file, c.file) << c.name;
        // A failed write or rename must leave nothing under the output's name, not even a part of
        // the file.
        EXPECT_FALSE(file_exists("C")) << c.name;
    }
}

}  // namespace
