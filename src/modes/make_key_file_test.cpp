/*
 * Runs key file creation through make_key_file_printing and checks both the printed text and what
 * is left in a scratch folder. The fixture makes one run per call and builds the expected text
 * from message ids, so outcomes are compared as whole console output. Failing and observed writes
 * come from copies of the system file layer with the write function swapped. The observing one is
 * a plain function, so it shares globals with its test, which must set them before the run.
 */
#include "modes/make_key_file.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "testing/file_layer_testing.h"
#include "testing/printed_modes_testing.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// GoogleTest builds a new fixture object for each test, so the folder is not carried over between
// tests, while repeated runs inside one test share it.
class MakeKeyFileTest : public ::testing::Test {
protected:
    // Runs mode -m into `name` inside the folder and returns what it printed.
    // The mode wipes the authentication it is given, so it gets a copy.
    std::string make(const char* authentication, std::uint32_t length, const std::string& name = "key",
                     const FileLayer& files = system_file_layer())
    {
        std::string wiped = authentication;
        CapturedConsole captured;
        make_key_file_printing(wiped, (folder / name).c_str(), length, captured.console(), files);
        return captured.text();
    }
    // Joins the lines in the order given, so comparing against the result checks order as well as
    // wording, and an extra or missing line fails.
    std::string lines(std::initializer_list<Message> ids) const
    {
        CapturedConsole english;
        std::string all;
        for (const Message id : ids) {
            all += english.line(id);
        }
        return all;
    }
    ScratchFolder folder;
};

TEST_F(MakeKeyFileTest, LengthsBelowTheMinimumAreRaisedWithAWarning)
{
    const std::string warned = lines({Message::length_warning_1, Message::length_warning_2,
                                      Message::length_warning_3, Message::please_wait,
                                      Message::key_file_created});
    const std::string plain = lines({Message::please_wait, Message::key_file_created});
    struct Case {
        std::uint32_t requested;
        std::uint32_t written;
        // Being a reference, this must name a string that outlives the table, as warned and plain
        // do.
        const std::string& printed;
    };
    // 1999 and 2000 lie on either side of the minimum. 70000 takes the mode's loop round twice,
    // for 65536 and then 4464 bytes.
    const Case cases[] = {
        {0, 2000, warned}, {1, 2000, warned}, {1999, 2000, warned},
        {2000, 2000, plain}, {2001, 2001, plain}, {70000, 70000, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        EXPECT_EQ(make("secret", c.requested), c.printed);
        EXPECT_EQ(fs::file_size(folder / "key"), c.written);
    }
    // All the runs wrote to the same name, so any second entry would be something a run left
    // behind.
    EXPECT_EQ(folder.names(), std::set<std::string>{"key"});
}

TEST_F(MakeKeyFileTest, TheKeyFileIsAFunctionOfTheAuthenticationAlone)
{
    make("secret", 70000, "long");
    make("secret", 2000, "short");
    make("secret", 70000, "again");
    const Bytes long_key = read_whole_file(folder / "long");
    EXPECT_EQ(read_whole_file(folder / "again"), long_key);
    // The length only decides where the keystream is cut off, so the short key must equal the
    // first 2000 bytes of the long one.
    EXPECT_EQ(read_whole_file(folder / "short"), Bytes(long_key.begin(), long_key.begin() + 2000));

    // One letter's case, one byte above 127 and one byte more each change it.
    for (const char* other : {"Secret", "secre\xF4", "secret!", "s"}) {
        SCOPED_TRACE(other);
        make(other, 2000, "other");
        EXPECT_NE(read_whole_file(folder / "other"), read_whole_file(folder / "short"));
    }
}

TEST_F(MakeKeyFileTest, AnEmptyAuthenticationTouchesNothing)
{
    write_whole_file(folder / "key", {1, 2, 3});
    // Length 0 would also bring the length warning, but the authentication is checked first, so
    // its message stands alone.
    EXPECT_EQ(make("", 0), lines({Message::authentication_missing}));
    EXPECT_EQ(read_whole_file(folder / "key"), (Bytes{1, 2, 3}));
    EXPECT_EQ(make("", 5000, "new"), lines({Message::authentication_missing}));
    EXPECT_EQ(folder.names(), std::set<std::string>{"key"});
}

TEST_F(MakeKeyFileTest, WarningsComeBeforeTheCreationError)
{
    // Length 10 is raised before the file is created, hence the warnings. The please-wait line is
    // missing because it is told only once the key file is open.
    EXPECT_EQ(make("secret", 10, "missing/key"),
              lines({Message::length_warning_1, Message::length_warning_2, Message::length_warning_3,
                     Message::key_file_not_opened, Message::reason_no_such_file}));
    EXPECT_EQ(make("secret", 3000, ""), lines({Message::key_file_not_opened, Message::reason_is_a_folder}));  // the folder itself
    EXPECT_TRUE(folder.names().empty());
}

TEST_F(MakeKeyFileTest, AnExistingKeyFileIsReplacedWhole)
{
    // The old file is far longer than the new key, so a tail left from it would show in the
    // comparison.
    write_whole_file(folder / "key", pattern_bytes(100000));
    make("secret", 2000);
    make("secret", 2000, "fresh");
    EXPECT_EQ(read_whole_file(folder / "key"), read_whole_file(folder / "fresh"));
}

// Fails as a full disk does, with -1 and ENOSPC in errno, which the mode's printed text gives as
// reason_disk_full.
ssize_t refusing_write(int, const void*, std::size_t)
{
    errno = ENOSPC;
    return -1;
}

TEST_F(MakeKeyFileTest, ANewKeyFileIsForItsOwnerAloneAReplacedOneKeepsItsBits)
{
    SKIP_ON_WINDOWS("permission bits; a new key file takes the access rights its folder passes on");
    const auto bits_of = [](const std::string& path) {
        struct stat info;
        // If stat fails, 07777 comes back, which matches neither expected value, so a missing file
        // fails the check.
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 07777u;
    };
    // With umask 0 nothing is masked out, so 0600 must come from the mode itself. With 077 a newly
    // made file could not have 0640, so the old bits must be carried over on purpose.
    for (const mode_t umask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
        SCOPED_TRACE(umask);
        // A file left from the round before would count as replaced and keep its bits instead of
        // getting those of a new one.
        fs::remove(folder / "new");
        write_whole_file(folder / "old", {1});
        ::chmod((folder / "old").c_str(), 0640);
        // The umask belongs to the whole process, so it is put back straight after the two runs,
        // ahead of the checks.
        const mode_t saved = ::umask(umask);
        make("secret", 2000, "new");
        make("secret", 2000, "old");
        ::umask(saved);
        EXPECT_EQ(bits_of(folder / "new"), 0600u);
        EXPECT_EQ(bits_of(folder / "old"), 0640u);
        EXPECT_EQ(fs::file_size(folder / "old"), 2000u);
    }
}

// The two expanded blocks hold all that the key file is made from: the
// authentication itself is gone before the first byte of the key file is.
const char* watched_authentication = nullptr;
std::size_t writes_while_authentication_held = 0;

ssize_t watching_write(int fd, const void* buffer, std::size_t count)
{
    // The first byte stands for the whole text here; the test checks the rest after the run.
    if (watched_authentication[0] != '\0') {
        ++writes_while_authentication_held;
    }
    return system_file_layer().write(fd, buffer, count);
}

TEST_F(MakeKeyFileTest, TheAuthenticationIsWipedBeforeTheKeyFileIsMade)
{
    std::string authentication = "open sesame";
    // The fixture's make would hand the mode a copy, so this test calls the printing function
    // itself and keeps a pointer into the very buffer that is wiped.
    watched_authentication = authentication.data();
    writes_while_authentication_held = 0;
    FileLayer watching = system_file_layer();
    watching.write = watching_write;
    CapturedConsole captured;
    make_key_file_printing(authentication, (folder / "watched").c_str(), 200000, captured.console(), watching);
    EXPECT_EQ(captured.text(), lines({Message::please_wait, Message::key_file_created}));
    EXPECT_EQ(writes_while_authentication_held, 0u);
    // The string keeps its size of 11 characters, and each of them must be zero.
    EXPECT_EQ(authentication, std::string(11, '\0'));
    make("open sesame", 200000, "unwatched");
    // An equal key from an unwatched run shows that the text was wiped only after it had been
    // used.
    EXPECT_EQ(read_whole_file(folder / "watched"), read_whole_file(folder / "unwatched"));
}

TEST_F(MakeKeyFileTest, AKeyFileThatCannotBeWrittenIsReportedAndLeavesNothing)
{
    FileLayer full = system_file_layer();
    full.write = refusing_write;
    // Opening succeeds, so the please-wait line comes first; the mode's loop stops at the failed
    // write and the commit brings the error out.
    EXPECT_EQ(make("secret", 70000, "new", full),
              lines({Message::please_wait, Message::key_file_not_written, Message::reason_disk_full}));
    EXPECT_TRUE(folder.names().empty());

    write_whole_file(folder / "key", {1, 2, 3});
    EXPECT_EQ(make("secret", 2000, "key", full),
              lines({Message::please_wait, Message::key_file_not_written, Message::reason_disk_full}));
    // The replacement never took the old file's place, so its three bytes must still be there.
    EXPECT_EQ(read_whole_file(folder / "key"), (Bytes{1, 2, 3}));
    EXPECT_EQ(folder.names(), std::set<std::string>{"key"});
}

TEST_F(MakeKeyFileTest, AFullDeviceIsReported)
{
    SKIP_ON_WINDOWS("/dev/full; the failing writes above stand for a full disk");
    SKIP_IN_BROWSER_BUILD("/dev/full; the failing writes above stand for a full disk");
    CapturedConsole captured;
    std::string authentication = "secret";
    // Uses the real file layer: the device opens normally but answers writes with ENOSPC, so here
    // the error comes from the system itself.
    make_key_file_printing(authentication, "/dev/full", 2000, captured.console());
    EXPECT_EQ(captured.text(), lines({Message::please_wait, Message::key_file_not_written, Message::reason_disk_full}));
}

}  // namespace
