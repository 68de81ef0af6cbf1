/*
 * Exercises decryption from the crypted file to the plain file, checking the printed lines, the
 * restored bytes and the folder's entries after a run. Most cases build a crypted file from a key,
 * a header and a body in a fresh WorkFolder, run it through the local helper and compare the
 * captured lines with the expected messages. Relative names work because the files are written to
 * and looked up in that folder. Failures are injected through the shared state behind faults(),
 * which a test sets after taking the faulty file layer and before the run.
 */
#include "modes/decrypt_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "cipher/key_material.h"
#include "modes/encrypt_file.h"
#include "testing/crypt_test_files.h"
#include "testing/printed_modes_testing.h"

namespace {

using Names = std::vector<std::string>;

// The copy takes the ending null too, so the text must be at least one byte shorter than the
// path's array. An empty text gives a path that starts with a null, which asks for the stored
// name.
PlainPath plain_path_of(const std::string& text)
{
    PlainPath path{};
    std::memcpy(path.data(), text.c_str(), text.size() + 1);
    return path;
}

// The lines of a run that got as far as opening the plain file and found the right CRC-32. A run
// refused earlier lacks the first of them, so comparing whole lists also checks when a refusal
// came.
const std::vector<std::string> ok_lines =
    english_lines({Message::please_wait, Message::file_decrypted, Message::crc_ok});
// For a plain file that was new or written in place. When an existing file is kept, one more line
// follows, so these lines alone do not fit that case.
const std::vector<std::string> wrong_lines =
    english_lines({Message::please_wait, Message::file_decrypted, Message::crc_wrong});

// The run's lines when decrypting `crypted_path` into `plain` with "KEY".
std::vector<std::string> decrypt(const char* crypted_path, PlainPath& plain,
                                 const FileLayer& files = system_file_layer(),
                                 const char* key_path = "KEY")
{
    // A console of its own for every run, so the lines returned belong to this run alone. `plain`
    // goes in and comes out: after a run with an empty path the caller can read the stored name
    // from it.
    CapturedConsole out;
    decrypt_printing(crypted_path, key_path, plain, out.console(), files);
    return lines_of(out);
}

// A round trip through both modes, for sizes from an empty file up to 100'000 bytes, once with a
// name given and once with the stored name.
TEST(DecryptFile, RestoresWhatEncryptionWrote)
{
    const Bytes key = random_bytes(40'000, 1);
    for (const std::size_t size : {0, 1, 255, 256, 280, 281, 100'000}) {
        for (const bool name_given : {true, false}) {
            WorkFolder folder;
            const Bytes plain = random_bytes(size, 2);
            write_bytes("LETTER.TXT", plain);
            write_bytes("KEY", key);
            CapturedConsole out;
            encrypt_printing("LETTER.TXT", "C", "KEY", out.console());
            // With no name given the run restores LETTER.TXT itself, and a stored name never
            // replaces a file, so the original has to go first.
            std::filesystem::remove("LETTER.TXT");
            // Kept to show after the run that decryption left the crypted file as it was.
            const Bytes crypted = *read_bytes("C");

            PlainPath target = plain_path_of(name_given ? "OUT" : "");
            EXPECT_EQ(decrypt("C", target), ok_lines) << size;
            EXPECT_STREQ(target.data(), name_given ? "OUT" : "LETTER.TXT");
            EXPECT_EQ(read_bytes(target.data()), plain) << size;
            EXPECT_EQ(read_bytes("C"), crypted);
            // The entries come sorted, and both LETTER.TXT and OUT sort after KEY. A temporary
            // file left behind would show up here as a fourth name.
            EXPECT_EQ(folder.entries(), (Names{"C", "KEY", target.data()}));
        }
    }
}

// A caller that names the plain file may ask to keep what has its name, as
// a stored name never replaces anything.
TEST(DecryptFile, AGivenPathKeepsAnExistingFileWhenAskedTo)
{
    WorkFolder folder;
    write_bytes("KEY", random_bytes(40'000, 1));
    write_bytes("LETTER.TXT", random_bytes(500, 2));
    CapturedConsole out;
    encrypt_printing("LETTER.TXT", "C", "KEY", out.console());
    write_bytes("OUT", Bytes{'o', 'l', 'd'});
    // The order matters: the run with `fail` must leave the old OUT in place, and the run with
    // `replace` then finds it there to replace. LETTER.TXT stays in the folder as the content to
    // compare with.
    for (const auto if_exists : {OutputFile::IfTargetExists::fail, OutputFile::IfTargetExists::replace}) {
        PlainPath target = plain_path_of("OUT");
        RunEvents events;
        // Called directly, because the helper above has no parameter for what to do with an
        // existing target. The outcome is therefore compared as a value and not as printed lines.
        const ModeOutcome outcome = decrypt_file("C", "KEY", target, events, system_file_layer(), std::nullopt,
                                                 if_exists);
        if (if_exists == OutputFile::IfTargetExists::fail) {
            EXPECT_EQ(outcome.outcome, Outcome::plain_file_exists);
            EXPECT_EQ(read_bytes("OUT"), (Bytes{'o', 'l', 'd'}));
        } else {
            EXPECT_EQ(outcome.outcome, Outcome::decrypted);
            EXPECT_EQ(read_bytes("OUT"), read_bytes("LETTER.TXT"));
        }
    }
}

TEST(DecryptFile, OneByteFileNamedATxt)
{
    WorkFolder folder;
    // Exactly as long as the header below demands: the mix block ends at 1744 + 256 = 2000 and the
    // wheel block at 624 + 1376 = 2000. A length check that is off by one would refuse this key
    // file.
    const Bytes key = random_bytes(2000, 3);
    write_bytes("KEY", key);
    write_bytes("A.CRY", crypted_from_parts(key, make_header(1744, 624, "A.TXT", reference_crc32(Bytes{'A'})), {'A'}));
    const Bytes crypted = *read_bytes("A.CRY");
    // 25 bytes of header besides the name, 5 for "A.TXT" and 1 for the body make 31.
    ASSERT_EQ(crypted.size(), 31U);
    PlainPath target{};
    EXPECT_EQ(decrypt("A.CRY", target), ok_lines);
    EXPECT_EQ(read_bytes("A.TXT"), (Bytes{'A'}));
    EXPECT_EQ(read_bytes("A.CRY"), crypted);
}

// The same offsets as above need 2000 bytes, and the key file has 1999. The run must stop with the
// exact length in its message and leave the crypted file and the old X untouched.
TEST(DecryptFile, KeyFileShortOfTheRequiredLength)
{
    WorkFolder folder;
    const Bytes key = random_bytes(2000, 4);
    const Bytes plain = random_bytes(50, 5);
    write_bytes("C", crypted_from_parts(key, make_header(1744, 624, "X", reference_crc32(plain)), plain));
    const Bytes crypted = *read_bytes("C");
    write_bytes("KEY", Bytes(key.begin(), key.end() - 1));
    // X is also the stored name. The message is still the one about the key file, so the length is
    // checked before an existing plain file is reported.
    write_bytes("X", {'o', 'l', 'd'});

    PlainPath target{};
    EXPECT_EQ(decrypt("C", target), std::vector<std::string>{
                                        "Error: The key file is short. It needs at least 2000 bytes!"});
    EXPECT_EQ(read_bytes("C"), crypted);
    EXPECT_EQ(read_bytes("X"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(folder.entries(), (Names{"C", "KEY", "X"}));

    write_bytes("KEY", key);
    // X is now named by the caller, since as a stored name it would be refused for the file that
    // exists. A fresh path is used because the failed run may have filled the first one with the
    // stored name.
    PlainPath again = plain_path_of("X");
    EXPECT_EQ(decrypt("C", again), ok_lines);
    EXPECT_EQ(read_bytes("X"), plain);
}

// The length needed is the larger of mix offset + 256 and wheel offset + 1376. For 5000 and 0 that
// is 5256 against 1376, for 0 and 5000 it is 256 against 6376, and for 99'999'999 and 12 it is
// 100000255 against 1388.
TEST(DecryptFile, RequiredLengthIsTheLargerOfTheTwoBlockEnds)
{
    struct Case {
        std::uint32_t mix;
        std::uint32_t wheel;
        const char* message;
    };
    const Case cases[] = {
        {5000, 0, "Error: The key file is short. It needs at least 5256 bytes!"},
        {0, 5000, "Error: The key file is short. It needs at least 6376 bytes!"},
        {99'999'999, 12, "Error: The key file is short. It needs at least 100000255 bytes!"},
    };
    for (const Case& c : cases) {
        WorkFolder folder;
        // Too short for the offsets in every case, yet long enough for the header to be decrypted,
        // which is how the message can name the exact length.
        const Bytes key = random_bytes(3000, 6);
        write_bytes("KEY", key);
        write_bytes("C", crypted_from_parts(key, make_header(c.mix, c.wheel, "X", 0), {}));
        PlainPath target{};
        EXPECT_EQ(decrypt("C", target), std::vector<std::string>{c.message});
        EXPECT_FALSE(file_exists("X"));
    }
}

// As character codes, 10 is a line feed and 48 to 57 are the digits '0' to '9'. Names of these
// lengths after the one-digit wheel offset 7 check that neither the offset nor the name is
// misread.
TEST(DecryptFile, NamesOf10And48To57CharactersAfterAShortWheelOffset)
{
    const Bytes key = random_bytes(3000, 7);
    for (const std::size_t length : {10, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57}) {
        WorkFolder folder;
        write_bytes("KEY", key);
        // The letter changes with the length, so a name of the wrong length or from another round
        // is not found: 48 % 26 = 22 gives 'w', 52 % 26 = 0 gives 'a'.
        const std::string name(length, static_cast<char>('a' + length % 26));
        const Bytes plain = random_bytes(length * 3, 8);
        write_bytes("C", crypted_from_parts(key, make_header(1200, 7, name, reference_crc32(plain)), plain));
        PlainPath target{};
        EXPECT_EQ(decrypt("C", target), ok_lines) << length;
        EXPECT_EQ(read_bytes(name), plain) << length;
    }
}

// Slash, backslash and the colon after a drive letter all end a folder part, on every system the
// test runs on, and what follows the last of them becomes the name.
TEST(DecryptFile, StoredNamesLandInTheCurrentFolder)
{
    struct Case {
        const char* stored;
        const char* landed;
    };
    const Case cases[] = {
        {"D:\\X.TXT", "X.TXT"},
        {"..\\X.TXT", "X.TXT"},
        {"DATA/X.TXT", "X.TXT"},
        {"../X.TXT", "X.TXT"},
        {"/tmp/X.TXT", "X.TXT"},
        {"C:X..Y", "X..Y"},  // a name of its own, not ".."
    };
    const Bytes key = random_bytes(3000, 9);
    for (const Case& c : cases) {
        WorkFolder folder;
        // The folder exists, so that a run which followed "DATA/X.TXT" as a path would succeed in
        // writing there. The entries and the read of the landed name would then show it.
        std::filesystem::create_directory("DATA");
        write_bytes("KEY", key);
        const Bytes plain = random_bytes(20, 10);
        write_bytes("C", crypted_from_parts(key, make_header(0, 0, c.stored, reference_crc32(plain)), plain));
        PlainPath target{};
        EXPECT_EQ(decrypt("C", target), ok_lines) << c.stored;
        EXPECT_STREQ(target.data(), c.landed);
        EXPECT_EQ(read_bytes(c.landed), plain) << c.stored;
        // Sorted before the comparison because the entries are in order, while the landed name is
        // put first here.
        Names expected{c.landed, "C", "DATA", "KEY"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(folder.entries(), expected) << c.stored;
    }
}

// A refused name is shown, so that the user can name the plain file with
// -f; no byte of it can reach the terminal as a control character.
TEST(DecryptFile, StoredNamesThatNameNoFileOfTheFolderAreRefusedAndShown)
{
    struct Case {
        // A std::string and not a pointer, as one of the names holds a null byte in its middle and
        // needs its length kept.
        std::string stored;
        const char* shown;
    };
    // The last part is what decides: it is empty for "DATA/", "..X" for "C:..X" and ".profile" for
    // the path under /home, and a leading dot is enough for a refusal. In the shown text a
    // backslash is doubled, so a real one cannot be confused with the start of an escape such as
    // \x1B.
    const Case cases[] = {
        {"", ""},
        {"DATA/", "DATA/"},
        {".", "."},
        {"..", ".."},
        {"x\\..", "x\\\\.."},
        {std::string("AB\0CD", 5), "AB\\x00CD"},
        {"LOG\nX", "LOG\\x0AX"},
        {"DATA/\x1B[2JX", "DATA/\\x1B[2JX"},
        {"X\x7F", "X\\x7F"},
        {"\x01", "\\x01"},
        {".bashrc", ".bashrc"},
        {"C:..X", "C:..X"},
        {"/home/user/.profile", "/home/user/.profile"},
    };
    const Bytes key = random_bytes(3000, 11);
    for (const Case& c : cases) {
        WorkFolder folder;
        std::filesystem::create_directory("DATA");
        write_bytes("KEY", key);
        write_bytes("C", crypted_from_parts(key, make_header(0, 0, c.stored, 0), {1, 2, 3}));
        const Bytes crypted = *read_bytes("C");
        PlainPath target{};
        // Two lines and no request to wait, since the refusal comes before the plain file is
        // opened. For an empty name the second line ends right after its label.
        EXPECT_EQ(decrypt("C", target), (std::vector<std::string>{english_text(Message::plain_file_not_opened),
                                                                  std::string("Stored name: ") + c.shown}))
            << c.stored;
        EXPECT_EQ(read_bytes("C"), crypted);
        EXPECT_EQ(folder.entries(), (Names{"C", "DATA", "KEY"})) << c.stored;
    }
}

// The stored name comes from whoever made the crypted file: it never replaces
// a file, a folder or a link, not even one that leads nowhere. Only a plain
// path given by the user does.
TEST(DecryptFile, AStoredNameNeverReplacesWhatExists)
{
    struct Case {
        const char* what;
        // Runs inside the round's WorkFolder, so it must be called after that folder is made. The
        // lambdas capture nothing, which lets them convert to this plain function pointer.
        bool (*make)();  // false where the system cannot make it
    };
    const Case cases[] = {
        {"file", [] {
             write_bytes("X.TXT", {'o', 'l', 'd'});
             return true;
         }},
        {"folder", [] { return std::filesystem::create_directory("X.TXT"); }},
        {"link to a file", [] {
             write_bytes("OTHER", {'o', 'l', 'd'});
             give_second_name("OTHER", "X.TXT");
             return true;
         }},
        {"link that leads nowhere", [] {
             if (ON_WINDOWS) {
                 return false;  // making a symbolic link takes a privilege there
             }
             std::filesystem::create_symlink("NOWHERE", "X.TXT");
             return true;
         }},
    };
    const Bytes key = random_bytes(3000, 33);
    const Bytes plain = random_bytes(500, 34);
    for (const Case& c : cases) {
        WorkFolder folder;
        write_bytes("KEY", key);
        // The drive part is in the stored name only; the message and the entries below speak of
        // X.TXT, so the check for an existing name works on the last part.
        write_bytes("C", crypted_from_parts(key, make_header(7, 8, "D:\\X.TXT", reference_crc32(plain)), plain));
        if (!c.make()) {
            continue;
        }
        const Names before = folder.entries();
        // symlink_status does not follow a link, so one that leads nowhere is seen as a link and
        // not as a missing file. Comparing the type after the run catches a link or folder
        // replaced by a file of the same name, which the entries alone would miss.
        const auto kind = std::filesystem::symlink_status("X.TXT").type();

        PlainPath target{};
        EXPECT_EQ(decrypt("C", target),
                  std::vector<std::string>{
                      "Error: The file X.TXT already exists; name the plain file with -f to replace it!"})
            << c.what;
        EXPECT_EQ(folder.entries(), before) << c.what;
        EXPECT_EQ(std::filesystem::symlink_status("X.TXT").type(), kind) << c.what;
        if (file_exists("OTHER")) {
            EXPECT_EQ(read_bytes("OTHER"), (Bytes{'o', 'l', 'd'})) << c.what;
        }
        // Naming the same file by hand is the way out that the error message offers, so here the
        // run must replace it. Folders and symbolic links are left out of this part.
        if (kind == std::filesystem::file_type::regular) {
            PlainPath chosen = plain_path_of("X.TXT");
            EXPECT_EQ(decrypt("C", chosen), ok_lines) << c.what;
            EXPECT_EQ(read_bytes("X.TXT"), plain) << c.what;
        }
    }
}

// Another user of a shared folder may put a link at the stored name at any
// moment of the run, in the hope that the plain file goes where it leads.
// Planted before any one of the run's calls, the link is never followed or
// replaced, nothing arrives where it leads, no temporary file is left, and
// the run ends saying that the name exists.
TEST(DecryptFile, ALinkPlantedAtTheStoredNameAtAnyStepGetsNothing)
{
    SKIP_ON_WINDOWS("symbolic links for every user");
    const Bytes key = random_bytes(3000, 36);
    const Bytes plain = random_bytes(70'000, 37);  // more than one write
    const std::string exists =
        "Error: The file X.TXT already exists; name the plain file with -f to replace it!";
    // Each round plants the link one call later than the round before. There is no fixed upper
    // bound: the loop ends with the first round whose run makes too few calls to reach the
    // planting point.
    for (int planted_before = 0;; ++planted_before) {
        SCOPED_TRACE(planted_before);
        WorkFolder folder;
        write_bytes("KEY", key);
        write_bytes("C", crypted_from_parts(key, make_header(7, 8, "X.TXT", reference_crc32(plain)), plain));
        std::filesystem::create_directory("ELSEWHERE");
        const FileLayer& files = faulty_file_layer();
        int calls = 0;
        // Once the finished file has its name there is nothing left to plant, and the run must end
        // as a normal success.
        bool after_the_commit = false;  // the plain file has the name already
        faults().before_call = [&](std::string_view) {
            // The count goes up after the comparison, so round 0 plants before the first call.
            // When the run is over, `calls` holds their total, and a total not above
            // `planted_before` means that nothing was planted.
            if (calls++ == planted_before) {
                after_the_commit = file_exists("X.TXT");
                if (!after_the_commit) {
                    std::filesystem::create_symlink("ELSEWHERE/X.TXT", "X.TXT");
                }
            }
        };
        PlainPath target{};
        const std::vector<std::string> lines = decrypt("C", target, files);
        // The hook refers to variables of this round and must not outlive them, nor run during the
        // checks below.
        faults().before_call = nullptr;
        if (calls <= planted_before || after_the_commit) {
            EXPECT_EQ(lines, ok_lines);
            EXPECT_EQ(read_bytes("X.TXT"), plain);
            if (calls <= planted_before) {
                // If the hook were never called, round 0 would end the loop at once with a normal
                // success. This bound makes sure that a good number of steps were really tried.
                EXPECT_GT(planted_before, 10);
                break;  // every step has had its turn
            }
            continue;
        }
        ASSERT_FALSE(lines.empty());
        // Just the last line is compared, because the request to wait comes before it or not,
        // depending on whether the plain file was open when the link appeared.
        EXPECT_EQ(lines.back(), exists);
        EXPECT_TRUE(std::filesystem::is_symlink("X.TXT"));
        // The link points to a name that does not exist in this folder, so writing through it
        // would create that file here.
        EXPECT_TRUE(std::filesystem::is_empty("ELSEWHERE"));
        EXPECT_EQ(folder.entries(), (Names{"C", "ELSEWHERE", "KEY", "X.TXT"}));
    }
}

TEST(DecryptFile, AStoredNameIsShownWhenItsFileCannotBeMade)
{
    WorkFolder folder;
    const Bytes key = random_bytes(3000, 35);
    write_bytes("KEY", key);
    write_bytes("C", crypted_from_parts(key, make_header(7, 8, "LETTER.TXT", 0), {1}));
    const FileLayer& files = faulty_file_layer();
    // Makes the open that creates a file fail, while the key and the crypted file still open for
    // reading. The run therefore gets as far as the stored name and has to show it.
    faults().creating_open_errno = EACCES;
    PlainPath target{};
    EXPECT_EQ(decrypt("C", target, files),
              (std::vector<std::string>{english_text(Message::plain_file_not_opened),
                                        english_text(Message::reason_permission_denied), "Stored name: LETTER.TXT"}));
    EXPECT_EQ(folder.entries(), (Names{"C", "KEY"}));
}

// A crypted file never makes decryption write to a device or under a name
// that Windows would change: there such stored names are refused before
// anything is made. Other systems keep them as the names they are.
TEST(DecryptFile, StoredNamesThatWindowsWouldMisreadAreRefusedThere)
{
    const Bytes key = random_bytes(3000, 31);
    // Device names count in any case, with an extension and after a folder or drive part, as in
    // "nul.txt", "x/Com1.log" and "D:\\PRN". In the last name the escape ends at \x9A because 'L'
    // is not a hexadecimal digit.
    for (const std::string stored : {"CON", "nul.txt", "D:\\PRN", "x/Com1.log", "A?B", "A<B>", "TRAIL.", "TRAIL ",
                                     "M\x9ALLER.TXT"}) {
        WorkFolder folder;
        write_bytes("KEY", key);
        const Bytes plain = random_bytes(20, 32);
        write_bytes("C", crypted_from_parts(key, make_header(0, 0, stored, reference_crc32(plain)), plain));
        PlainPath target{};
        const auto lines = decrypt("C", target);
        if (ON_WINDOWS) {
            ASSERT_EQ(lines.size(), 2U) << stored;
            EXPECT_EQ(lines[0], english_text(Message::plain_file_not_opened)) << stored;
            EXPECT_EQ(folder.entries(), (Names{"C", "KEY"})) << stored;
        } else {
            EXPECT_EQ(lines, ok_lines) << stored;
            // The target holds the last part of the stored name after the run, for example
            // "Com1.log", and that is where the file is found.
            EXPECT_EQ(read_bytes(target.data()), plain) << stored;
        }
    }
}

TEST(DecryptFile, PlainFileThatCannotBeCreatedChangesNothing)
{
    WorkFolder folder;
    const Bytes key = random_bytes(3000, 12);
    write_bytes("KEY", key);
    write_bytes("C", crypted_from_parts(key, make_header(10, 20, "X", 0), {4, 5}));
    const Bytes crypted = *read_bytes("C");
    std::filesystem::create_directory("DIR");
    struct Case {
        const char* given;
        Message reason;
    };
    // The paths fail for different reasons: a folder that is missing, a folder in the place of the
    // file, and a file used as a folder. As the names are given by the caller, no line with a
    // stored name follows the reason.
    for (const auto& [given, reason] : {Case{"NO/X", Message::reason_no_such_file},
                                        Case{"DIR", Message::reason_is_a_folder}, Case{".", Message::reason_is_a_folder},
                                        Case{"KEY/X", NOT_A_FOLDER}}) {
        PlainPath target = plain_path_of(given);
        EXPECT_EQ(decrypt("C", target), english_lines({Message::plain_file_not_opened, reason})) << given;
        EXPECT_EQ(read_bytes("C"), crypted);
        EXPECT_EQ(folder.entries(), (Names{"C", "DIR", "KEY"}));
    }
}

TEST(DecryptFile, MissingFilesAreReported)
{
    WorkFolder folder;
    const Bytes key = random_bytes(3000, 13);
    write_bytes("KEY", key);
    write_bytes("C", crypted_from_parts(key, make_header(10, 20, "X", 0), {4, 5}));
    const Bytes crypted = *read_bytes("C");
    // One path serves all the runs. They fail before the header is decrypted, so it must still be
    // empty at the end, which the last check confirms.
    PlainPath target{};
    EXPECT_EQ(decrypt("MISSING", target),
              english_lines({Message::crypted_file_not_opened, Message::reason_no_such_file}));
    EXPECT_EQ(decrypt("", target), english_lines({Message::crypted_file_not_opened, Message::reason_no_such_file}));
    EXPECT_EQ(decrypt("C", target, system_file_layer(), "MISSING"),
              english_lines({Message::key_file_not_opened, Message::reason_no_such_file}));
    EXPECT_EQ(folder.entries(), (Names{"C", "KEY"}));
    EXPECT_EQ(read_bytes("C"), crypted);
    EXPECT_STREQ(target.data(), "");
}

// A crypted file the program may only read decrypts, and the crypted file
// is never written.
TEST(DecryptFile, OnlyReadsTheCryptedFile)
{
    WorkFolder folder;
    const Bytes key = random_bytes(3000, 14);
    write_bytes("KEY", key);
    const Bytes plain = random_bytes(1000, 15);
    write_bytes("C", crypted_from_parts(key, make_header(100, 200, "X", reference_crc32(plain)), plain));

    const FileLayer& read_only = faulty_file_layer();
    faults().path = "C";
    // An attempt to open C for writing fails under this setting, so the run succeeds only if it
    // asks for reading alone. The count of writes is checked besides.
    faults().refuse_writing_path = true;
    PlainPath target{};
    EXPECT_EQ(decrypt("C", target, read_only), ok_lines);
    EXPECT_EQ(read_bytes("X"), plain);
    EXPECT_EQ(faults().writes_to_path, 0);
}

// A crypted file cut inside its header, or one of noise, holds no header a
// writer could have made; nothing is made from it, neither under the given
// name nor under a name read from its noise.
TEST(DecryptFile, HeaderNoWriterCouldMakeIsRefusedBeforeAnythingIsMade)
{
    WorkFolder folder;
    const Bytes key = random_bytes(3000, 16);
    write_bytes("KEY", key);
    const Bytes whole = crypted_from_parts(key, make_header(0, 0, "E", reference_crc32(Bytes{})), {});
    ASSERT_EQ(whole.size(), 26U);
    Bytes unpadded_crc = whole;
    // '0' ^ ' ' is 0x30 ^ 0x20 = 0x10, so a single bit of the crypted byte changes.
    unpadded_crc[18] ^= '0' ^ ' ';  // "%08lX" pads with zeros, never with blanks
    for (const Bytes& crypted : {Bytes{}, Bytes(whole.begin(), whole.begin() + 16),
                                 Bytes(whole.begin(), whole.begin() + 25), random_bytes(500, 40), unpadded_crc}) {
        for (const char* given : {"OUT", ""}) {
            write_bytes("C", crypted);
            write_bytes("OUT", {'o', 'l', 'd'});
            PlainPath target = plain_path_of(given);
            EXPECT_EQ(decrypt("C", target), english_lines({Message::wrong_key_or_damaged})) << crypted.size();
            EXPECT_EQ(read_bytes("C"), crypted);
            EXPECT_EQ(read_bytes("OUT"), (Bytes{'o', 'l', 'd'}));
            EXPECT_EQ(folder.entries(), (Names{"C", "KEY", "OUT"})) << crypted.size();
        }
    }
    // The counterpart to the refusals: the same header uncut and unaltered is accepted, so they
    // came from the damage. It also shows that an empty body restores an empty file and replaces
    // the old OUT.
    write_bytes("C", whole);
    PlainPath target = plain_path_of("OUT");
    EXPECT_EQ(decrypt("C", target), ok_lines);
    EXPECT_EQ(read_bytes("OUT"), Bytes{});
}

// The check comes before the key file's length is compared with offsets
// that are noise.
TEST(DecryptFile, WrongKeyFileIsNamedBeforeTheLengthItWouldNeed)
{
    WorkFolder folder;
    const Bytes right = random_bytes(3000, 41);
    write_bytes("C", crypted_from_parts(right, make_header(100, 200, "X", 0), {1, 2}));
    // The real header would need 200 + 1376 = 1576 bytes, more than these 1376. A message about a
    // short key file would thus mean that the length was compared before the header was checked.
    write_bytes("KEY", Bytes(1376, 0));
    PlainPath target{};
    EXPECT_EQ(decrypt("C", target), english_lines({Message::wrong_key_or_damaged}));
    EXPECT_EQ(folder.entries(), (Names{"C", "KEY"}));
}

// A wrong CRC-32 never costs an existing file: it stays byte for byte, and
// no temporary file is left. A new name, or a name given for the first
// time, keeps the damaged content, so it can be looked at.
TEST(DecryptFile, WrongCrcKeepsAnExistingPlainFileAndWritesANewOne)
{
    const Bytes key = random_bytes(3000, 17);
    const Bytes plain = random_bytes(150'000, 18);
    const Bytes precious = random_bytes(200'000, 42);
    const auto kept_lines =
        english_lines({Message::please_wait, Message::file_decrypted, Message::crc_wrong, Message::plain_file_kept});
    std::vector<std::string> givens{"X"};
    if (!ON_WINDOWS) {
        givens.push_back("LINK");  // replaced, the link's file would be lost
    }
    for (const std::string& given : givens) {
        WorkFolder folder;
        write_bytes("KEY", key);
        // Flipping the lowest bit gives a stored CRC-32 that surely differs from the right one,
        // while the body itself is whole. The new file can therefore be compared with `plain`.
        write_bytes("C", crypted_from_parts(key, make_header(300, 400, "X", reference_crc32(plain) ^ 1), plain));
        PlainPath fresh = plain_path_of("NEW");
        EXPECT_EQ(decrypt("C", fresh), wrong_lines);
        EXPECT_EQ(read_bytes("NEW"), plain);

        // Written after the run to NEW and longer than the plain file, 200'000 bytes against
        // 150'000, so that both a replacement and a partial overwrite would show.
        write_bytes("X", precious);
        Names expected{"C", "KEY", "NEW", "X"};
        if (given == "LINK") {
            std::filesystem::create_symlink("X", "LINK");
            // Position 2 keeps the list sorted: C, KEY, LINK, NEW, X.
            expected.insert(expected.begin() + 2, "LINK");
        }
        PlainPath target = plain_path_of(given);
        EXPECT_EQ(decrypt("C", target), kept_lines) << given;
        EXPECT_EQ(read_bytes("X"), precious) << given;
        EXPECT_EQ(folder.entries(), expected) << given;
    }
}

// A device written in place cannot be read back: the check uses the bytes
// as they were written, so the null device verifies a crypted file without keeping
// its plain file, and a wrong CRC still shows.
TEST(DecryptFile, ATargetWrittenInPlaceIsCheckedOnTheBytesWritten)
{
    WorkFolder folder;
    const Bytes key = random_bytes(3000, 19);
    write_bytes("KEY", key);
    const Bytes plain = random_bytes(70'000, 20);
    write_bytes("GOOD", crypted_from_parts(key, make_header(300, 400, "X", reference_crc32(plain)), plain));
    write_bytes("BAD", crypted_from_parts(key, make_header(300, 400, "X", reference_crc32(plain) ^ 1), plain));
    PlainPath target = plain_path_of(NULL_DEVICE);
    EXPECT_EQ(decrypt("GOOD", target), ok_lines);
    // The line about a kept file must be absent, as a device written in place has no earlier
    // content to keep.
    EXPECT_EQ(decrypt("BAD", target), wrong_lines);
    EXPECT_EQ(folder.entries(), (Names{"BAD", "GOOD", "KEY"}));
}

// With a wrong key file the header decrypts to noise, which no writer
// makes: every run is refused and leaves the folder as it was.
TEST(DecryptFile, WrongKeyFileEndsCleanlyAndChangesNothing)
{
    const Bytes right = random_bytes(5000, 19);
    const Bytes plain = random_bytes(700, 20);
    // Sixty wrong key files, half of them with a name given. Each has the same 5000 bytes as the
    // right one, more than the 2000 + 1376 = 3376 needed, so its length gives no reason for a
    // refusal.
    for (std::uint32_t seed = 100; seed < 160; ++seed) {
        WorkFolder folder;
        write_bytes("C", crypted_from_parts(right, make_header(1000, 2000, "X", reference_crc32(plain)), plain));
        const Bytes crypted = *read_bytes("C");
        write_bytes("KEY", random_bytes(5000, seed));
        PlainPath target = plain_path_of(seed % 2 == 0 ? "OUT" : "");
        EXPECT_EQ(decrypt("C", target), english_lines({Message::wrong_key_or_damaged})) << seed;
        EXPECT_EQ(read_bytes("C"), crypted);
        EXPECT_EQ(folder.entries(), (Names{"C", "KEY"})) << seed;
    }
}

// The files are compared by what they are and not by how the path is spelled: "./C" and the second
// name LINK are caught as well. A stored name that meets one of them gives this message too and
// not the one about an existing file, so this check comes first.
TEST(DecryptFile, RefusesToWriteOverTheCryptedOrTheKeyFile)
{
    const Bytes key = random_bytes(3000, 21);
    struct Case {
        const char* plain_path;  // empty: the stored name
        const char* stored;
        const char* crypted_path;
    };
    const Case cases[] = {
        {"C", "X", "C"},
        {"./C", "X", "C"},
        {"KEY", "X", "C"},
        {"LINK", "X", "C"},
        {"", "D:\\C", "C"},
        {"", "KEY", "C"},
    };
    for (const Case& c : cases) {
        WorkFolder folder;
        write_bytes("KEY", key);
        write_bytes(c.crypted_path, crypted_from_parts(key, make_header(0, 0, c.stored, 0), {7}));
        // Made in every round, also where it is not the target, so the expected entries are the
        // same for all cases.
        give_second_name("KEY", "LINK");
        const Bytes crypted = *read_bytes(c.crypted_path);
        PlainPath target = plain_path_of(c.plain_path);
        EXPECT_EQ(decrypt(c.crypted_path, target), english_lines({Message::same_file}))
            << c.plain_path << c.stored;
        EXPECT_EQ(read_bytes(c.crypted_path), crypted);
        EXPECT_EQ(read_bytes("KEY"), key);
        EXPECT_EQ(folder.entries(), (Names{"C", "KEY", "LINK"}));
    }
}

TEST(DecryptFile, ReadWriteAndCloseFailuresLeaveNoPlainFile)
{
    struct Case {
        const char* what;
        void (*set_fault)(FileFaults&);
        Message message;
        Message reason;
    };
    // The faults strike at different stages: reading the body, writing, closing, and giving the
    // finished file its name. Whatever the stage, the old X must survive and no temporary file may
    // remain.
    const Case cases[] = {
        {"write", [](FileFaults& f) { f.write_budget = 0; }, Message::plain_file_not_written,
         Message::reason_disk_full},
        {"close", [](FileFaults& f) { f.fail_close_written = true; }, Message::plain_file_not_written,
         Message::reason_input_output_error},
        {"rename", [](FileFaults& f) { f.rename_errno = EBUSY; }, Message::plain_file_not_written,
         Message::reason_busy},
        {"read", [](FileFaults& f) { f.fail_path_reads = true; }, Message::crypted_file_not_read,
         Message::reason_input_output_error},
    };
    const Bytes key = random_bytes(3000, 22);
    const Bytes plain = random_bytes(150'000, 23);
    for (const Case& c : cases) {
        WorkFolder folder;
        write_bytes("KEY", key);
        write_bytes("C", crypted_from_parts(key, make_header(5, 6, "X", reference_crc32(plain)), plain));
        const Bytes crypted = *read_bytes("C");
        // An existing target means the new content is written beside it and renamed at the end.
        // That gives the rename fault something to hit and shows that the old bytes are kept.
        write_bytes("X", {'o', 'l', 'd'});
        const FileLayer& files = faulty_file_layer();
        faults().path = "C";
        c.set_fault(faults());
        PlainPath target = plain_path_of("X");
        const auto lines = decrypt("C", target, files);
        // Needed before the index below, since size() - 2 would wrap round for a shorter list. The
        // last two lines are compared because the request to wait may stand before them.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], english_text(c.message)) << c.what;
        EXPECT_EQ(lines.back(), english_text(c.reason)) << c.what;
        EXPECT_EQ(read_bytes("X"), (Bytes{'o', 'l', 'd'})) << c.what;
        EXPECT_EQ(read_bytes("C"), crypted);
        EXPECT_EQ(folder.entries(), (Names{"C", "KEY", "X"})) << c.what;
    }
}

TEST(DecryptFile, KeyFileReadFailureIsReported)
{
    WorkFolder folder;
    const Bytes key = random_bytes(3000, 24);
    write_bytes("KEY", key);
    write_bytes("C", crypted_from_parts(key, make_header(5, 6, "X", 0), {1}));
    const FileLayer& files = faulty_file_layer();
    faults().path = "KEY";
    faults().fail_path_reads = true;
    PlainPath target{};
    // No request to wait comes first: the key material is read before the plain file is opened,
    // and so X is not made either.
    EXPECT_EQ(decrypt("C", target, files), english_lines({Message::key_file_not_read, Message::reason_input_output_error}));
    EXPECT_FALSE(file_exists("X"));
}

// A crypted file that changes while it is decrypted, or a key file cut
// while its key material is read, gives no plain file; an existing one
// stays as it was.
TEST(DecryptFile, InputsThatChangeWhileTheyAreReadGiveNoPlainFile)
{
    const Bytes key = random_bytes(3000, 51);
    const Bytes plain = random_bytes(100'000, 52);
    struct Case {
        const char* name;
        const char* path;  // the file that changes
        std::size_t at;    // bytes of it read when it changes
        void (*change)();
        Message message;
    };
    // The crypted file has 25 + 1 + 100'000 = 100'026 bytes, so a change after 50'000 falls in the
    // middle of the body, and a cut to 60'000 leaves some to read before it ends early. For the
    // key file, 256 + 1376 = 1632 bytes are one block of each kind; cut to 1000 bytes then, it has
    // nothing left at the header's offsets 1200 and 1500.
    const Case cases[] = {
        {"crypted file grows", "C", 50'000,
         [] {
             std::FILE* crypted = std::fopen("C", "ab");
             std::fputs("more", crypted);
             std::fclose(crypted);
         },
         Message::crypted_file_not_read},
        {"crypted file cut", "C", 50'000, [] { std::filesystem::resize_file("C", 60'000); },
         Message::crypted_file_not_read},
        {"key file cut", "KEY", MIX_BLOCK_SIZE + WHEEL_BLOCK_SIZE, [] { std::filesystem::resize_file("KEY", 1000); },
         Message::key_file_not_read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkFolder folder;
        write_bytes("KEY", key);
        write_bytes("C", crypted_from_parts(key, make_header(1200, 1500, "X", reference_crc32(plain)), plain));
        write_bytes("X", {'o', 'l', 'd'});
        const FileLayer& files = faulty_file_layer();
        faults().path = c.path;
        faults().change_after = c.at;
        faults().change = c.change;
        PlainPath target = plain_path_of("X");
        const auto lines = decrypt("C", target, files);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), english_text(c.message));
        // The layer clears the change once it has made it. Without this check a run that never
        // read as far as `at` could fail for another reason and still seem to pass.
        EXPECT_FALSE(faults().change) << "the change was made";
        EXPECT_EQ(read_bytes("X"), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(folder.entries(), (Names{"C", "KEY", "X"}));
    }
}

}  // namespace
