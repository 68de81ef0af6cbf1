#include "system/file_layer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/faulty_file_layer.h"
#include "testing/file_layer_testing.h"

namespace fs = std::filesystem;

namespace {

// Every test starts from no faults: faulty_file_layer() resets them.
void reset_faults() { faulty_file_layer(); }

// Bound once at program start and used by all tests here. Later calls to faulty_file_layer() in
// reset_faults() are made only for their effect on the faults, and their result is dropped.
const FileLayer& faulty_layer = faulty_file_layer();

using Bytes = std::vector<std::uint8_t>;

// GoogleTest builds a new fixture object for each test, so every test gets its own ScratchFolder.
// The exact comparisons with folder.names() rely on nothing else being in it.
class FileLayerTest : public ::testing::Test {
protected:
    void SetUp() override { reset_faults(); }
    ScratchFolder folder;
};

// Writes `bytes` to `target` through `layer` and commits; the create must succeed.
bool write_and_commit(const FileLayer& layer, const std::string& target, const Bytes& bytes)
{
    Result<OutputFile> out = OutputFile::create(layer, target.c_str());
    if (!out) {
        ADD_FAILURE() << "create refused " << target;
        return false;
    }
    if (!out->write(bytes)) {
        return false;
    }
    return static_cast<bool>(out->commit());
}

// ---- InputFile ---------------------------------------------------------------

TEST_F(FileLayerTest, ReadsAWholeFileWhateverTheRequestSize)
{
    const Bytes content = pattern_bytes(200000);
    write_whole_file(folder / "in", content);
    for (std::size_t chunk : {1u, 1000u, 65536u, 65537u, 300000u}) {
        SCOPED_TRACE(chunk);
        auto in = InputFile::open(system_file_layer(), (folder / "in").c_str());
        ASSERT_TRUE(in);
        Bytes got;
        Bytes buffer(chunk);
        for (;;) {
            const Result<std::size_t> count = in->read(buffer);
            ASSERT_TRUE(count);
            if (*count == 0) {
                break;
            }
            got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*count));
        }
        EXPECT_EQ(got, content);
        EXPECT_EQ(in->read(buffer), 0u);
    }
}

TEST_F(FileLayerTest, OpensOnlyExistingFilesThatHoldBytes)
{
    fs::create_directory(folder / "sub");
    // An empty path, a missing file and a folder are refused in both modes. A folder needs a check
    // of its own, because the system lets it be opened for reading.
    for (const std::string& path : {std::string(), folder / "missing", folder / "sub"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(InputFile::open(system_file_layer(), path.c_str()));
        EXPECT_FALSE(InputFile::open(system_file_layer(), path.c_str(), InputFile::Accept::by_position));
    }
    // A refused open must not have created the file either.
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

// A FIFO without a writer would keep a plain open waiting for ever; a
// terminal would wait for typing.
TEST_F(FileLayerTest, AFileReadByPositionRefusesAFifoOrTerminalAtOnce)
{
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The open runs on another thread so that a wait for a writer shows up as a timeout here
    // instead of hanging the whole test run.
    auto opening = std::async(std::launch::async, [&] {
        return InputFile::open(system_file_layer(), fifo.c_str(), InputFile::Accept::by_position).has_value();
    });
    if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // A waiting open for reading returns once a writer opens the FIFO. Without this the future
        // could not be finished, and its destructor, which waits for a std::async task, would
        // block for ever.
        const int writer = ::open(fifo.c_str(), O_WRONLY);  // lets the waiting open return
        opening.wait();
        ::close(writer);
        FAIL() << "the open waited for a writer";
    }
    EXPECT_FALSE(opening.get());

    // A pseudo-terminal supplies a terminal even where the tests run without one. O_NOCTTY keeps
    // it from becoming the controlling terminal of the test process, and grantpt and unlockpt must
    // come before its other end can be opened.
    const int controller = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(controller, 0);
    ASSERT_EQ(::grantpt(controller), 0);
    ASSERT_EQ(::unlockpt(controller), 0);
    // Copied into a string at once, since ptsname returns storage that a later call may overwrite.
    const std::string terminal = ::ptsname(controller);
    write_whole_file(folder / "regular", pattern_bytes(10));
    struct Case {
        std::string path;
        bool by_position;
    };
    // /dev/null is a character device just like the terminal, yet it is accepted by position. The
    // refusal therefore cannot rest on the file being a device.
    const Case cases[] = {
        {folder / "regular", true},
        {"/dev/null", true},
        {terminal, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InputFile::open(system_file_layer(), c.path.c_str(), InputFile::Accept::by_position).has_value(),
                  c.by_position)
            << c.path;
        // In the default mode all three paths open, which shows that the terminal is refused above
        // because of the mode and not because it cannot be opened.
        EXPECT_TRUE(InputFile::open(system_file_layer(), c.path.c_str()).has_value()) << c.path;
    }
    ::close(controller);
}

TEST_F(FileLayerTest, SeeksToAbsolutePositionsAndMeasuresRegularFiles)
{
    const Bytes content = pattern_bytes(200000);
    write_whole_file(folder / "in", content);
    auto in = InputFile::open(system_file_layer(), (folder / "in").c_str());
    ASSERT_TRUE(in);
    EXPECT_EQ(in->regular_size(), 200000u);
    Bytes buffer(10);
    ASSERT_TRUE(in->read(buffer));  // fills the internal buffer, which the seek must drop
    ASSERT_TRUE(in->seek(150000));
    ASSERT_EQ(in->read(buffer), 10u);
    EXPECT_EQ(buffer, Bytes(content.begin() + 150000, content.begin() + 150010));
    ASSERT_TRUE(in->seek(3));
    ASSERT_EQ(in->read(buffer), 10u);
    EXPECT_EQ(buffer, Bytes(content.begin() + 3, content.begin() + 13));
    ASSERT_TRUE(in->seek(250000));  // past the end: nothing to read, no failure
    EXPECT_EQ(in->read(buffer), 0u);

    auto device = InputFile::open(system_file_layer(), "/dev/null");
    ASSERT_TRUE(device);
    EXPECT_FALSE(device->regular_size());
}

TEST_F(FileLayerTest, AReadErrorIsToldApartFromTheEnd)
{
    write_whole_file(folder / "in", pattern_bytes(200000));
    faults().read_budget = 70000;
    auto in = InputFile::open(faulty_layer, (folder / "in").c_str());
    ASSERT_TRUE(in);
    Bytes buffer(200000);
    EXPECT_EQ(in->read(buffer), (SystemError{EIO, FileRole::none}));
    faults().read_budget = std::numeric_limits<std::size_t>::max();
    EXPECT_EQ(in->read(buffer), (SystemError{EIO, FileRole::none}));  // stays failed: no byte after a lost one
}

TEST_F(FileLayerTest, AFailedSeekIsAFailure)
{
    write_whole_file(folder / "in", pattern_bytes(100));
    faults().lseek_fails = true;
    auto in = InputFile::open(faulty_layer, (folder / "in").c_str());
    ASSERT_TRUE(in);
    EXPECT_EQ(in->seek(10), (SystemError{ESPIPE, FileRole::none}));
    faults().lseek_fails = false;
    Bytes buffer(10);
    EXPECT_EQ(in->read(buffer), (SystemError{ESPIPE, FileRole::none}));
}

TEST_F(FileLayerTest, IdentityNamesTheFileBehindAnyPath)
{
    // Both files hold the same byte, so an identity taken from the content would wrongly make them
    // equal.
    write_whole_file(folder / "a", {1});
    write_whole_file(folder / "b", {1});
    fs::create_symlink("a", folder / "link");
    const auto a = identity_of((folder / "a").c_str());
    ASSERT_TRUE(a);
    EXPECT_EQ(identity_of((folder / "link").c_str()), a);
    EXPECT_EQ(identity_of((folder / "./a").c_str()), a);
    EXPECT_NE(identity_of((folder / "b").c_str()), a);
    EXPECT_FALSE(identity_of((folder / "missing").c_str()));
    auto in = InputFile::open(system_file_layer(), (folder / "link").c_str());
    ASSERT_TRUE(in);
    // The identity of a file opened through a link is that of the file behind it, and it can be
    // compared directly with what identity_of() gives for a path.
    EXPECT_EQ(in->identity(), *a);
}

// ---- OutputFile: the normal paths ---------------------------------------------

// The two ways an output is made: as a file without a name, and, where the
// file system refuses that, under a hidden temporary name.
struct Way {
    const char* name;
    // The error that the faulty layer gives when asked for a file without a name; 0 lets the
    // request through to the system.
    int anonymous_open_errno;
};
// The first entry needs a scratch folder on a file system that supports O_TMPFILE, because tests
// check that no name at all shows up while the file is being written.
constexpr Way WAYS[] = {{"without a name", 0}, {"named, O_TMPFILE refused", EOPNOTSUPP}};

TEST_F(FileLayerTest, ANewFileAppearsOnlyAtCommit)
{
    const std::string target = folder / "key.bin";
    const Bytes content = pattern_bytes(150000);
    for (const Way& way : WAYS) {
        SCOPED_TRACE(way.name);
        fs::remove(target);
        reset_faults();
        faults().anonymous_open_errno = way.anonymous_open_errno;
        auto out = OutputFile::create(faulty_layer, target.c_str());
        ASSERT_TRUE(out);
        EXPECT_TRUE(out->write(content));
        const std::set<std::string> during = folder.names();
        if (way.anonymous_open_errno == 0) {
            EXPECT_TRUE(during.empty());
        } else {
            ASSERT_EQ(during.size(), 1u);
            const std::string temporary = *during.begin();
            // Found after a kill, the name tells what the file is.
            EXPECT_EQ(temporary.size(), std::string(".key.bin.orvan-partial-").size() + 6);
            EXPECT_EQ(temporary.rfind(".key.bin.orvan-partial-", 0), 0u);
        }
        EXPECT_TRUE(out->commit());
        EXPECT_EQ(folder.names(), std::set<std::string>{"key.bin"});
        EXPECT_EQ(read_whole_file(target), content);
        EXPECT_FALSE(out->write(content));  // a committed file takes no more bytes
        EXPECT_FALSE(out->commit());
        EXPECT_EQ(read_whole_file(target), content);
    }
}

TEST_F(FileLayerTest, EveryRefusalOfAFileWithoutANameFallsBackToANamedOne)
{
    // Each of these errors is taken to mean that nameless files are not supported here, which is a
    // reason to try a named file rather than to give up.
    for (const int error : {EOPNOTSUPP, EISDIR, EINVAL}) {
        SCOPED_TRACE(error);
        reset_faults();
        faults().anonymous_open_errno = error;
        EXPECT_TRUE(write_and_commit(faulty_layer, folder / "out", {1, 2}));
        // The list of calls starts empty after reset_faults(), so exactly one named open belongs
        // to this pass.
        EXPECT_EQ(std::count(faults().calls.begin(), faults().calls.end(), "open named"), 1);
        EXPECT_EQ(read_whole_file(folder / "out"), (Bytes{1, 2}));
    }
    reset_faults();
    faults().anonymous_open_errno = ENOSPC;  // the folder takes no new file at all
    EXPECT_FALSE(OutputFile::create(faulty_layer, (folder / "new").c_str()));
    // ENOSPC would hit a named file just the same, so the create gives up without trying one.
    EXPECT_EQ(std::count(faults().calls.begin(), faults().calls.end(), "open named"), 0);
    EXPECT_EQ(folder.names(), std::set<std::string>{"out"});
}

// The orvan program writes up to 64 outputs at once, each under a name that
// a signal's cleanup must find.
TEST_F(FileLayerTest, SixtyFourNamedTemporaryFilesCanBeWrittenAtOnce)
{
    faults().anonymous_open_errno = EOPNOTSUPP;
    std::vector<OutputFile> outputs;
    for (int n = 0; n < 64; ++n) {
        const std::string target = folder / ("out" + std::to_string(n));
        auto out = OutputFile::create(faulty_layer, target.c_str());
        ASSERT_TRUE(out) << n;
        EXPECT_TRUE(out->write(Bytes{static_cast<std::uint8_t>(n)}));
        outputs.push_back(std::move(*out));
    }
    EXPECT_EQ(folder.names().size(), 64u);
    for (int n = 0; n < 64; ++n) {
        EXPECT_TRUE(outputs[static_cast<std::size_t>(n)].commit());
        EXPECT_EQ(read_whole_file(folder / ("out" + std::to_string(n))), (Bytes{static_cast<std::uint8_t>(n)}));
    }
}

TEST_F(FileLayerTest, ReplacesAnExistingFileCompletely)
{
    const std::string target = folder / "out";
    // The second argument gives the old and the new content different patterns, so leftover old
    // bytes would show in the comparison.
    write_whole_file(target, pattern_bytes(100000, 1));
    const Bytes shorter = pattern_bytes(3000, 2);
    EXPECT_TRUE(write_and_commit(system_file_layer(), target, shorter));
    EXPECT_EQ(read_whole_file(target), shorter);  // no bytes of the old file remain
    // An output with no bytes written is valid: committing it replaces the old content with an
    // empty file.
    EXPECT_TRUE(write_and_commit(system_file_layer(), target, {}));
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_EQ(folder.names(), std::set<std::string>{"out"});
}

TEST_F(FileLayerTest, NewFilesFollowTheirModeAndTheUmaskReplacedFilesKeepTheirBits)
{
    struct Case {
        mode_t umask;
        NewFileMode mode;
        mode_t new_bits;
    };
    const Case cases[] = {
        {022, NewFileMode::shared, 0644},      {027, NewFileMode::shared, 0640},
        {077, NewFileMode::shared, 0600},      {022, NewFileMode::private_key, 0600},
        {077, NewFileMode::private_key, 0600}, {027, NewFileMode::private_key, 0600},
        {0266, NewFileMode::private_key, 0400},
    };
    for (const Way& way : WAYS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", umask " + std::to_string(c.umask) + ", mode " +
                         std::to_string(static_cast<int>(c.mode)));
            reset_faults();
            faults().anonymous_open_errno = way.anonymous_open_errno;
            const std::string fresh = folder / "fresh";
            const std::string kept = folder / "kept";
            fs::remove(fresh);
            write_whole_file(kept, {1, 2, 3});
            ::chmod(kept.c_str(), 0704);
            const mode_t saved = ::umask(c.umask);
            Result<OutputFile> fresh_out = OutputFile::create(faulty_layer, fresh.c_str(), c.mode);
            Result<OutputFile> kept_out = OutputFile::create(faulty_layer, kept.c_str(), c.mode);
            ::umask(saved);
            ASSERT_TRUE(fresh_out && kept_out);
            EXPECT_TRUE(fresh_out->write(Bytes{4}));
            EXPECT_TRUE(kept_out->write(Bytes{5}));
            ASSERT_TRUE(fresh_out->commit());
            ASSERT_TRUE(kept_out->commit());
            struct stat info;
            ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, c.new_bits);
            ASSERT_EQ(::stat(kept.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0704u);
            EXPECT_EQ(read_whole_file(kept), Bytes{5});
        }
    }
}

// The user another user's files belong to in the tests below; making them
// takes root.
constexpr uid_t OTHER_USER = 65534;
constexpr gid_t OTHER_GROUP = 65534;

// A macro and not a function, because GTEST_SKIP returns from the function it stands in; inside a
// helper it would leave only the helper and the test would go on.
#define SKIP_UNLESS_ROOT()                                                            \
    if (::geteuid() != 0) {                                                           \
        GTEST_SKIP() << "giving a file to another user takes root";                  \
    }

// A file that another user planted where an output goes lends the new file
// nothing: neither its bits nor its owner. Only the user's own file keeps
// its bits.
TEST_F(FileLayerTest, AReplacedFileOfAnotherUserLendsNothing)
{
    SKIP_ON_WINDOWS("owners and permission bits");
    SKIP_UNLESS_ROOT();
    const std::string planted = folder / "planted";
    for (const Way& way : WAYS) {
        for (const NewFileMode mode : {NewFileMode::private_key, NewFileMode::shared}) {
            SCOPED_TRACE(way.name);
            reset_faults();
            faults().anonymous_open_errno = way.anonymous_open_errno;
            write_whole_file(planted, {1});
            ASSERT_EQ(::chown(planted.c_str(), OTHER_USER, OTHER_GROUP), 0);
            ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
            const mode_t saved = ::umask(022);
            Result<OutputFile> out = OutputFile::create(faulty_layer, planted.c_str(), mode);
            ::umask(saved);
            ASSERT_TRUE(out);
            EXPECT_TRUE(out->write(Bytes{2}));
            ASSERT_TRUE(out->commit());
            struct stat info;
            ASSERT_EQ(::stat(planted.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, mode == NewFileMode::private_key ? 0600u : 0644u);
            EXPECT_EQ(info.st_uid, ::geteuid());
            EXPECT_EQ(read_whole_file(planted), Bytes{2});
        }
    }
}

// Where O_TMPFILE is refused, the output has a name while it is written; it
// is its owner's alone until it is complete.
TEST_F(FileLayerTest, ANamedTemporaryFileIsPrivateUntilTheCommit)
{
    SKIP_ON_WINDOWS("permission bits");
    const std::string target = folder / "shared";
    faults().anonymous_open_errno = EOPNOTSUPP;
    const mode_t saved = ::umask(0);
    Result<OutputFile> out = OutputFile::create(faulty_layer, target.c_str(), NewFileMode::shared);
    ::umask(saved);
    ASSERT_TRUE(out);
    EXPECT_EQ(faults().created_modes, std::vector<unsigned>{0600});
    EXPECT_TRUE(out->write(Bytes{1}));
    for (const std::string& name : folder.names()) {
        struct stat info;
        ASSERT_EQ(::stat((folder / name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << name;
    }
    ASSERT_TRUE(out->commit());
    struct stat info;
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
}

// The temporary name takes the start of the target's name, cut between two
// characters: Windows takes no name that is not UTF-8.
TEST_F(FileLayerTest, ATemporaryNameCutsTheTargetsNameBetweenCharacters)
{
    faults().anonymous_open_errno = EOPNOTSUPP;
    std::string euros;
    for (int n = 0; n < 85; ++n) {
        euros += "\xE2\x82\xAC";
    }
    Result<OutputFile> out = OutputFile::create(faulty_layer, (folder / euros).c_str(), NewFileMode::shared);
    ASSERT_TRUE(out);
    const std::set<std::string> names = folder.names();
    ASSERT_EQ(names.size(), 1u);
    // 66 of the three-byte letters fit into the 200 bytes taken, 67 do not.
    EXPECT_EQ(names.begin()->substr(0, 200), std::string(".").append(euros, 0, 66 * 3).append("."))
        << *names.begin();
    EXPECT_TRUE(out->write(Bytes{1}));
    ASSERT_TRUE(out->commit());
    EXPECT_EQ(folder.names(), std::set<std::string>{euros});
}

// In a folder that another user may write, that user can plant a link. Such
// a link is followed only when it is the running user's or the folder
// owner's: as the last part of the path and as a folder on the way, in a
// sticky folder open to all (as the kernel's fs.protected_symlinks would),
// and in any other folder that others may write.
TEST_F(FileLayerTest, ALinkPlantedInASharedFolderIsNotFollowed)
{
    SKIP_ON_WINDOWS("sticky folders and owners of links");
    SKIP_UNLESS_ROOT();
    struct Case {
        const char* what;
        mode_t folder_bits;
        uid_t folder_owner;
        uid_t link_owner;
        bool followed;
    };
    const uid_t me = ::geteuid();
    const uid_t third_user = OTHER_USER - 1;
    const Case cases[] = {
        {"another user's link in a sticky folder open to all", 01777, me, OTHER_USER, false},
        {"the user's own link there", 01777, me, me, true},
        {"a link of the folder's owner there", 01777, OTHER_USER, OTHER_USER, true},
        {"another user's link in a folder open to all, not sticky", 0777, me, OTHER_USER, false},
        {"another member's link in a group folder", 02770, me, OTHER_USER, false},
        {"another member's link in a sticky group folder", 03770, me, OTHER_USER, false},
        {"a link of a third user in another user's own folder", 0755, OTHER_USER, third_user, false},
        {"another user's link in a sticky folder closed to others", 01755, me, OTHER_USER, true},
        {"another user's link in a folder closed to others", 0755, me, OTHER_USER, true},
    };
    const std::string shared = folder / "shared";
    const std::string victim = folder / "victim";
    for (const Case& c : cases) {
        for (const bool as_folder : {false, true}) {
            for (const bool dangling : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + (as_folder ? ", a folder on the way" : ", the last part") +
                             (dangling ? ", leading nowhere" : ""));
                fs::remove_all(shared);
                fs::remove_all(victim);
                ASSERT_TRUE(fs::create_directory(shared));
                ASSERT_EQ(::chmod(shared.c_str(), c.folder_bits), 0);
                ASSERT_EQ(::chown(shared.c_str(), c.folder_owner, OTHER_GROUP), 0);
                ASSERT_TRUE(fs::create_directory(victim));
                // The file the link would have the output replace or make.
                const std::string reached = victim + "/out";
                if (!dangling) {
                    write_whole_file(reached, {'o', 'w', 'n'});
                }
                const std::string link = shared + (as_folder ? "/drop" : "/out");
                fs::create_symlink(as_folder ? victim : reached, link);
                ASSERT_EQ(::lchown(link.c_str(), c.link_owner, OTHER_GROUP), 0);

                const std::string target = shared + "/" + (as_folder ? "drop/out" : "out");
                Result<OutputFile> out = OutputFile::create(system_file_layer(), target.c_str());
                EXPECT_EQ(out.has_value(), c.followed);
                if (out) {
                    EXPECT_TRUE(out->write(Bytes{'n', 'e', 'w'}));
                    ASSERT_TRUE(out->commit());
                    EXPECT_EQ(read_whole_file(reached), (Bytes{'n', 'e', 'w'}));
                } else if (dangling) {
                    EXPECT_FALSE(fs::exists(reached));
                } else {
                    EXPECT_EQ(read_whole_file(reached), (Bytes{'o', 'w', 'n'}));
                }
                EXPECT_TRUE(fs::is_symlink(link));
            }
        }
    }
}

// The folder is taken once: a folder swapped in under its path while the
// output is written gets nothing, and the output lands beside the files it
// was checked against.
TEST_F(FileLayerTest, TheOutputLandsInTheFolderItWasMadeIn)
{
    SKIP_ON_WINDOWS("descriptors of folders");
    for (const Way& way : WAYS) {
        SCOPED_TRACE(way.name);
        reset_faults();
        faults().anonymous_open_errno = way.anonymous_open_errno;
        fs::remove_all(folder / "sub");
        fs::remove_all(folder / "moved");
        fs::create_directory(folder / "sub");
        const std::string target = folder / "sub/target";
        Result<OutputFile> out = OutputFile::create(faulty_layer, target.c_str());
        ASSERT_TRUE(out);
        EXPECT_TRUE(out->write(pattern_bytes(1000)));
        fs::rename(folder / "sub", folder / "moved");
        fs::create_directory(folder / "sub");
        ASSERT_TRUE(out->commit());
        EXPECT_EQ(read_whole_file(folder / "moved/target"), pattern_bytes(1000));
        EXPECT_TRUE(fs::is_empty(folder / "sub"));
    }
}

// An output that must not replace anything leaves what got its name while
// it was written, and leaves no file of its own.
TEST_F(FileLayerTest, AnOutputThatMustNotReplaceLeavesWhatAppearedMeanwhile)
{
    const std::string target = folder / "target";
    for (const Way& way : WAYS) {
        SCOPED_TRACE(way.name);
        reset_faults();
        faults().anonymous_open_errno = way.anonymous_open_errno;
        fs::remove(target);
        Result<OutputFile> out =
            OutputFile::create(faulty_layer, target.c_str(), NewFileMode::shared, OutputFile::IfTargetExists::fail);
        ASSERT_TRUE(out);
        EXPECT_TRUE(out->write(pattern_bytes(1000)));
        write_whole_file(target, {'m', 'i', 'n', 'e'});
        EXPECT_EQ(out->commit(), (SystemError{EEXIST, FileRole::none}));
        EXPECT_EQ(read_whole_file(target), (Bytes{'m', 'i', 'n', 'e'}));
        EXPECT_EQ(folder.names(), std::set<std::string>{"target"});

        fs::remove(target);
        Result<OutputFile> alone =
            OutputFile::create(faulty_layer, target.c_str(), NewFileMode::shared, OutputFile::IfTargetExists::fail);
        ASSERT_TRUE(alone);
        EXPECT_TRUE(alone->write(pattern_bytes(1000)));
        EXPECT_TRUE(alone->commit());
        EXPECT_EQ(read_whole_file(target), pattern_bytes(1000));
    }
}

// An output that must not replace anything follows no link at its name:
// whatever has the name, already or from the moment its folder is taken,
// refuses it, and nothing arrives where a link leads.
TEST_F(FileLayerTest, AnOutputThatMustNotReplaceFollowsNoLink)
{
    const std::string target = folder / "target";
    const std::string elsewhere = folder / "elsewhere";
    struct Case {
        const char* what;
        void (*make)(const std::string& target, const std::string& elsewhere);
        std::set<std::string> names;  // what the folder holds, before and after
    };
    const Case cases[] = {
        {"a link leading nowhere", [](const std::string& t, const std::string& e) { fs::create_symlink(e, t); },
         {"target"}},
        {"a link to a file",
         [](const std::string& t, const std::string& e) {
             write_whole_file(e, {'o', 'l', 'd'});
             fs::create_symlink(e, t);
         },
         {"elsewhere", "target"}},
        {"a file", [](const std::string& t, const std::string&) { write_whole_file(t, {'o', 'l', 'd'}); },
         {"target"}},
        {"a folder", [](const std::string& t, const std::string&) { fs::create_directory(t); }, {"target"}},
    };
    for (const Case& c : cases) {
        for (const bool when_the_folder_is_taken : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (when_the_folder_is_taken ? ", made as the folder is taken" : ""));
            empty_folder(folder.path());
            reset_faults();
            if (when_the_folder_is_taken) {
                faults().before_call = [&](std::string_view call) {
                    if (call == "open folder") {
                        c.make(target, elsewhere);
                    }
                };
            } else {
                c.make(target, elsewhere);
            }
            EXPECT_FALSE(OutputFile::create(faulty_layer, target.c_str(), NewFileMode::shared,
                                            OutputFile::IfTargetExists::fail));
            faults().before_call = nullptr;
            EXPECT_EQ(folder.names(), c.names);
            if (fs::exists(elsewhere)) {
                EXPECT_EQ(read_whole_file(elsewhere), (Bytes{'o', 'l', 'd'}));
            }
        }
    }
}

// ---- OutputFile: writing over the start ------------------------------------------

TEST_F(FileLayerTest, TheStartCanBeWrittenOverWhateverHasBeenHandedOver)
{
    const Bytes head = pattern_bytes(300, 5);
    for (const std::size_t length : {std::size_t{300}, std::size_t{1000}, std::size_t{65536},
                                     std::size_t{70000}, std::size_t{250000}}) {
        for (const Way& way : WAYS) {
            SCOPED_TRACE(std::string(way.name) + ", " + std::to_string(length) + " bytes");
            reset_faults();
            faults().anonymous_open_errno = way.anonymous_open_errno;
            Bytes content = pattern_bytes(length, 1);
            auto out = OutputFile::create(faulty_layer, (folder / "out").c_str());
            ASSERT_TRUE(out);
            EXPECT_TRUE(out->write(content));
            EXPECT_TRUE(out->overwrite_start(head));
            const Bytes tail = pattern_bytes(5000, 2);
            EXPECT_TRUE(out->write(tail));  // goes on at the end
            ASSERT_TRUE(out->commit());
            std::copy(head.begin(), head.end(), content.begin());
            content.insert(content.end(), tail.begin(), tail.end());
            EXPECT_EQ(read_whole_file(folder / "out"), content);
        }
    }
}

TEST_F(FileLayerTest, TheStartIsNotWrittenOverWhereItCannotBe)
{
    auto short_out = OutputFile::create(system_file_layer(), (folder / "short").c_str());
    ASSERT_TRUE(short_out);
    EXPECT_TRUE(short_out->write(pattern_bytes(10)));
    EXPECT_FALSE(short_out->overwrite_start(pattern_bytes(11, 3)));
    ASSERT_TRUE(short_out->commit());
    EXPECT_EQ(read_whole_file(folder / "short"), pattern_bytes(10));

    auto device = OutputFile::create(system_file_layer(), "/dev/null");
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->write(pattern_bytes(10)));
    EXPECT_FALSE(device->overwrite_start(pattern_bytes(5, 3)));

    faults().lseek_fails = true;
    auto failing = OutputFile::create(faulty_layer, (folder / "failing").c_str());
    ASSERT_TRUE(failing);
    EXPECT_TRUE(failing->write(pattern_bytes(100000)));
    EXPECT_FALSE(failing->overwrite_start(pattern_bytes(5, 3)));
    EXPECT_FALSE(failing->commit());
    EXPECT_EQ(folder.names(), std::set<std::string>{"short"});
}

TEST_F(FileLayerTest, ALongNameStillGetsATemporaryName)
{
    // The usual hidden name would need 1 + 250 + 1 + 6 = 258 characters, more than the 255 that
    // common Linux file systems allow, so the temporary name has to be made shorter.
    const std::string name(250, 'n');
    const Bytes content = pattern_bytes(1000);
    EXPECT_TRUE(write_and_commit(system_file_layer(), folder / name, content));
    EXPECT_EQ(read_whole_file(folder / name), content);
    EXPECT_EQ(folder.names(), std::set<std::string>{name});
}

TEST_F(FileLayerTest, ARelativeTargetIsWrittenBesideItself)
{
    const fs::path saved = fs::current_path();
    fs::current_path(folder.path());
    const bool written = write_and_commit(system_file_layer(), "plain.txt", {7, 8});
    // The current folder belongs to the whole process, so it is restored before any check. The
    // target has no slash in it, and its folder has to be taken as the current one at the time of
    // the create.
    fs::current_path(saved);
    EXPECT_TRUE(written);
    EXPECT_EQ(read_whole_file(folder / "plain.txt"), (Bytes{7, 8}));
    EXPECT_EQ(folder.names(), std::set<std::string>{"plain.txt"});
}

// ---- OutputFile: links and targets that are not regular files -------------------

TEST_F(FileLayerTest, ALinkChainIsFollowedAndStays)
{
    fs::create_directory(folder / "sub");
    fs::create_symlink("sub/real", folder / "second");
    fs::create_symlink(folder / "second", folder / "first");  // absolute, to a relative one
    const Bytes content = pattern_bytes(70000, 3);
    for (const Way& way : WAYS) {
        SCOPED_TRACE(way.name);
        write_whole_file(folder / "sub/real", pattern_bytes(500, 1));
        reset_faults();
        faults().anonymous_open_errno = way.anonymous_open_errno;
        auto out = OutputFile::create(faulty_layer, (folder / "first").c_str());
        ASSERT_TRUE(out);
        EXPECT_TRUE(out->write(content));
        EXPECT_EQ(folder.names(), (std::set<std::string>{"first", "second", "sub"}));
        // A temporary name lives beside the real file, not beside the link.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder / "sub"), fs::directory_iterator()),
                  way.anonymous_open_errno == 0 ? 1 : 2);
        ASSERT_TRUE(out->commit());

        EXPECT_TRUE(fs::is_symlink(folder / "first"));
        EXPECT_TRUE(fs::is_symlink(folder / "second"));
        EXPECT_EQ(fs::read_symlink(folder / "second"), "sub/real");
        EXPECT_EQ(read_whole_file(folder / "sub/real"), content);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder / "sub"), fs::directory_iterator()), 1);
    }
}

TEST_F(FileLayerTest, ADanglingLinkNamesTheFileToMake)
{
    fs::create_symlink("made", folder / "link");
    // The link's target does not exist yet, so the file is made where the link points and the link
    // stays a link.
    EXPECT_TRUE(write_and_commit(system_file_layer(), folder / "link", {1, 2, 3}));
    EXPECT_TRUE(fs::is_symlink(folder / "link"));
    EXPECT_EQ(read_whole_file(folder / "made"), (Bytes{1, 2, 3}));
    EXPECT_EQ(folder.names(), (std::set<std::string>{"link", "made"}));
}

TEST_F(FileLayerTest, DevicesAreWrittenInPlaceAndAFullOneFails)
{
    fs::create_symlink("/dev/null", folder / "to-null");
    EXPECT_TRUE(write_and_commit(system_file_layer(), "/dev/null", pattern_bytes(100000)));
    EXPECT_TRUE(write_and_commit(system_file_layer(), folder / "to-null", pattern_bytes(10)));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_symlink(folder / "to-null"));

    auto full = OutputFile::create(system_file_layer(), "/dev/full");
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->write(pattern_bytes(10)));  // still in the buffer
    EXPECT_FALSE(full->commit());
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_EQ(folder.names(), std::set<std::string>{"to-null"});
}

TEST_F(FileLayerTest, AFifoIsWrittenInPlace)
{
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // With the reading end open first, opening the writing end does not
    // wait; the reader starts once a writer exists, so it cannot see an
    // end of file before the first byte.
    const int reading_end = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reading_end, 0);
    ::fcntl(reading_end, F_SETFL, 0);
    auto out = OutputFile::create(system_file_layer(), fifo.c_str());
    if (!out) {
        ::close(reading_end);
        FAIL() << "create refused the FIFO";
    }
    Bytes received;
    std::thread reader([&] {
        std::array<std::uint8_t, 4096> chunk;
        ssize_t got;
        while ((got = ::read(reading_end, chunk.data(), chunk.size())) > 0) {
            received.insert(received.end(), chunk.begin(), chunk.begin() + got);
        }
        ::close(reading_end);
    });
    const Bytes content = pattern_bytes(200000);
    EXPECT_TRUE(out->write(content));
    const bool written = static_cast<bool>(out->commit());
    reader.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(received, content);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(folder.names(), std::set<std::string>{"fifo"});
}

TEST_F(FileLayerTest, TargetsThatCannotBeOpenedForWritingAreRefused)
{
    fs::create_directory(folder / "sub");
    write_whole_file(folder / "file", {9});
    fs::create_symlink("loop-b", folder / "loop-a");
    fs::create_symlink("loop-a", folder / "loop-b");
    const std::set<std::string> before = folder.names();
    // Besides an empty path, a missing folder and a link loop, this covers a trailing slash, which
    // asks for a folder even where nothing exists yet, and a path that uses a regular file as a
    // folder.
    for (const std::string& target : {std::string(), folder / "missing/x", folder / "sub", folder / "sub/",
                                     folder / "new/", folder / "file/x", folder / "loop-a"}) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(OutputFile::create(system_file_layer(), target.c_str()));
    }
    // Some of these paths could leave a new file behind on a refused create, so the folder is
    // compared with what it held before.
    EXPECT_EQ(folder.names(), before);
    EXPECT_TRUE(fs::is_empty(folder / "sub"));
    EXPECT_EQ(read_whole_file(folder / "file"), Bytes{9});
}

TEST_F(FileLayerTest, AnExistingFileThatRefusesWritingIsNotReplaced)
{
    const std::string target = folder / "locked";
    write_whole_file(target, {1, 2});
    // Replacing by rename needs write access to the folder only, not to the file. Opening the
    // existing file for writing first is what makes a write-protected file refuse.
    faults().existing_open_errno = EACCES;
    EXPECT_FALSE(OutputFile::create(faulty_layer, target.c_str()));
    reset_faults();
    faults().creating_open_errno = EMFILE;  // no descriptor left for the temporary file
    EXPECT_FALSE(OutputFile::create(faulty_layer, target.c_str()));
    EXPECT_FALSE(OutputFile::create(faulty_layer, (folder / "new").c_str()));
    EXPECT_EQ(read_whole_file(target), (Bytes{1, 2}));
    EXPECT_EQ(folder.names(), std::set<std::string>{"locked"});
}

// ---- OutputFile: failures leave everything as it was ----------------------------

TEST_F(FileLayerTest, EveryFailureLeavesTheTargetAsItWas)
{
    struct Case {
        const char* what;
        // How many bytes the layer accepts before its writes start to fail.
        std::size_t write_budget;
        bool close_fails;
        bool rename_fails;
        bool fdatasync_fails;
        bool linkat_fails;
    };
    constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();
    // Each row breaks one step between the first write and the rename. 199999 is one byte short of
    // the 200000 written, so even a single lost byte has to fail the commit.
    const Case cases[] = {
        {"first write fails", 0, false, false, false, false},
        {"short write, then a full disk", 1000, false, false, false, false},
        {"full disk after one whole buffer", 65536, false, false, false, false},
        {"full disk at the last byte", 199999, false, false, false, false},
        {"close fails", unlimited, true, false, false, false},
        {"rename fails", unlimited, false, true, false, false},
        {"flushing the data fails", unlimited, false, false, true, false},
        {"naming the file fails", unlimited, false, false, false, true},
    };
    const Bytes old_content = pattern_bytes(300, 9);
    const Bytes content = pattern_bytes(200000);
    for (const Way& way : WAYS) {
    for (const Case& c : cases) {
        if (c.linkat_fails && way.anonymous_open_errno != 0) {
            continue;  // a named temporary file is never linked
        }
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.what + (existing ? ", existing target" : ", new target"));
            const std::string target = folder / "target";
            fs::remove(target);
            if (existing) {
                write_whole_file(target, old_content);
            }
            reset_faults();
            faults().anonymous_open_errno = way.anonymous_open_errno;
            faults().write_budget = c.write_budget;
            faults().close_fails = c.close_fails;
            // The rename is expected to matter for a new target in both ways, so even a file made
            // without a name first gets a temporary one and is then renamed into place.
            faults().rename_errno = c.rename_fails ? EXDEV : 0;
            faults().fdatasync_fails = c.fdatasync_fails;
            faults().linkat_fails = c.linkat_fails;
            EXPECT_FALSE(write_and_commit(faulty_layer, target, content));
            if (existing) {
                EXPECT_EQ(read_whole_file(target), old_content);
                // Exact names, not just the target's content: a leftover temporary file would fail
                // here.
                EXPECT_EQ(folder.names(), std::set<std::string>{"target"});
            } else {
                EXPECT_TRUE(folder.names().empty());
            }
        }
    }
    }
}

// A rename is not ordered against the data it names: the data goes to the
// disk first, the folder that holds the new name after.
TEST_F(FileLayerTest, TheDataIsOnTheDiskBeforeTheRenameAndTheFolderAfter)
{
    const std::string target = folder / "target";
    write_whole_file(target, {1});
    struct Case {
        const Way& way;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // The folder is opened once, before the output is made in it, and
        // closed when the output is dropped.
        {WAYS[0], {"open folder", "open existing", "close", "open anonymous", "fchmod", "write", "fdatasync",
                   "linkat", "close", "rename", "fsync", "close"}},
        // A named temporary file gets its bits when it is complete.
        {WAYS[1], {"open folder", "open existing", "close", "open anonymous", "open named", "write",
                   "fdatasync", "fchmod", "close", "rename", "fsync", "close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way.name);
        reset_faults();
        faults().anonymous_open_errno = c.way.anonymous_open_errno;
        EXPECT_TRUE(write_and_commit(faulty_layer, target, pattern_bytes(100000)));
        EXPECT_EQ(faults().calls, c.expected);
    }
    // Written in place: nothing to rename, nothing flushed.
    reset_faults();
    EXPECT_TRUE(write_and_commit(faulty_layer, "/dev/null", pattern_bytes(100000)));
    EXPECT_EQ(faults().calls, (std::vector<std::string>{"open existing", "write", "close"}));
}

// Flushes of the data counted from any thread; the first fails when asked to.
std::atomic<int> data_flushes{0};
// Atomic because the flushes come from a second thread while the test's own thread reads and sets
// these values.
std::atomic<bool> first_data_flush_fails{false};

// Stands in for the layer's fdatasync. It is a plain function assigned to a member of the layer,
// so its count has to live outside it.
int counting_fdatasync(int fd)
{
    // fetch_add returns the count from before the call, so exactly one caller sees 0 even when
    // threads meet here. Later calls go to the real fdatasync and can succeed.
    if (data_flushes.fetch_add(1) == 0 && first_data_flush_fails) {
        errno = EIO;
        return -1;
    }
    return ::fdatasync(fd);
}

// A long output is flushed while it is written, on a second thread; a failure
// there must fail the commit even when the last flush succeeds, since the
// system reports a lost write only once.
TEST_F(FileLayerTest, ALongOutputIsFlushedWhileWrittenAndAnyFailedFlushFailsTheCommit)
{
    FileLayer counting = system_file_layer();
    counting.fdatasync = counting_fdatasync;
    const std::string target = folder / "target";
    const Bytes old_content = pattern_bytes(300, 9);
    const Bytes content = pattern_bytes((std::size_t{20} << 20) + 1);
    enum class End { commit, failed_flush, dropped };
    for (const End end : {End::commit, End::failed_flush, End::dropped}) {
        SCOPED_TRACE(static_cast<int>(end));
        write_whole_file(target, old_content);
        data_flushes = 0;
        first_data_flush_fails = end == End::failed_flush;
        Result<OutputFile> out = OutputFile::create(counting, target.c_str());
        ASSERT_TRUE(out);
        ASSERT_TRUE(out->write(content));
        EXPECT_GE(data_flushes, 1);  // before commit
        if (end == End::dropped) {
            Result<OutputFile> moved = std::move(out);
            continue;
        }
        EXPECT_EQ(static_cast<bool>(out->commit()), end == End::commit);
        EXPECT_EQ(read_whole_file(target), end == End::commit ? content : old_content);
        EXPECT_EQ(folder.names(), std::set<std::string>{"target"});
    }
    EXPECT_EQ(read_whole_file(target), old_content);
    EXPECT_EQ(folder.names(), std::set<std::string>{"target"});
}

// ---- OutputFile: a run ended by a signal ---------------------------------------

// Runs `work` in a child process, which leaves no core file, and returns how
// it ended: the signal that ended it, 0 when it ended by itself, or minus
// its exit status when that is not 0.
template <typename Work>
int signal_that_ends(Work work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const struct rlimit no_core {0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        work();
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "no child process";
        return -1000;
    }
    if (WIFSIGNALED(status)) {
        return WTERMSIG(status);
    }
    return -WEXITSTATUS(status);
}

// Every signal whose default action ends the process and that a program can
// catch.
std::vector<int> ending_signals()
{
    std::vector<int> signals{SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE,
                             SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,
                             SIGVTALRM, SIGPROF, SIGSYS, SIGPOLL};
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
    signals.push_back(SIGRTMIN);
    signals.push_back(SIGRTMAX);
    return signals;
}

// How a run ended by `signal_number` ends: by that signal, unless a
// sanitizer took the signals of a fault first; the file layer hands them on
// to it, and it ends the run with its own report and status 1, or SIGABRT
// with abort_on_error.
bool ended_so(int ended_by, int signal_number)
{
#if defined(__SANITIZE_ADDRESS__)
    if (signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE) {
        return ended_by == -1 || ended_by == SIGABRT;
    }
#endif
    return ended_by == signal_number;
}

TEST_F(FileLayerTest, ASignalRemovesTheTemporaryNameAndEndsTheRunByItself)
{
    const std::string target = folder / "target";
    for (const int signal_number : ending_signals()) {
        for (const bool existing : {false, true}) {
            for (const Way& way : WAYS) {
                for (const bool at_rename : {false, true}) {
                    SCOPED_TRACE(std::string(way.name) + ", signal " + std::to_string(signal_number) +
                                 (existing ? ", existing target" : ", new target") +
                                 (at_rename ? ", just before the rename" : ", while writing"));
                    fs::remove(target);
                    if (existing) {
                        write_whole_file(target, {1, 2, 3});
                    }
                    const int ended_by = signal_that_ends([&] {
                        reset_faults();
                        faults().anonymous_open_errno = way.anonymous_open_errno;
                        auto out = OutputFile::create(faulty_layer, target.c_str());
                        if (!out) {
                            return;
                        }
                        EXPECT_TRUE(out->write(pattern_bytes(100000)));
                        if (at_rename) {
                            faults().signal_at_rename = signal_number;
                            (void)out->commit();  // the signal ends the program in it
                        } else {
                            ::raise(signal_number);
                        }
                    });
                    EXPECT_TRUE(ended_so(ended_by, signal_number)) << ended_by;
                    if (existing) {
                        EXPECT_EQ(folder.names(), std::set<std::string>{"target"});
                        EXPECT_EQ(read_whole_file(target), (Bytes{1, 2, 3}));
                    } else {
                        EXPECT_TRUE(folder.names().empty());
                    }
                }
            }
        }
    }
}

TEST_F(FileLayerTest, AFileSizeLimitAtItsDefaultActionEndsTheRunAndLeavesNothing)
{
    // What a shell's ulimit -f gives: the write past the limit raises
    // SIGXFSZ, whose default action ends the program.
    struct sigaction at_start;
    ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &at_start), 0);
    if ((at_start.sa_flags & SA_SIGINFO) == 0 && at_start.sa_handler == SIG_IGN) {
        GTEST_SKIP() << "the tests were started with SIGXFSZ ignored";
    }
    const std::string target = folder / "target";
    for (const Way& way : WAYS) {
        SCOPED_TRACE(way.name);
        const int ended_by = signal_that_ends([&] {
            reset_faults();
            faults().anonymous_open_errno = way.anonymous_open_errno;
            auto out = OutputFile::create(faulty_layer, target.c_str());
            if (!out) {
                ::_exit(3);
            }
            const struct rlimit limited {100000, 100000};
            ::setrlimit(RLIMIT_FSIZE, &limited);
            // The file-size limit's signal ends the program in one of these.
            (void)out->write(pattern_bytes(250000));
            (void)out->commit();
        });
        EXPECT_EQ(ended_by, SIGXFSZ);
        EXPECT_TRUE(folder.names().empty());
    }
}

TEST_F(FileLayerTest, ASignalRemovesEveryTemporaryNameOfOutputsMadeOnSeveralThreads)
{
    constexpr int THREADS = 8;
    constexpr int OUTPUTS_EACH = 5;  // more outputs in all than a handful of slots
    // The system's calls, but for files without a name (the faulty layer
    // notes its calls and so serves one thread only).
    static FileLayer refusing = system_file_layer();
    refusing.openat = [](int at, const char* name, int flags, mode_t mode) {
        if ((flags & O_TMPFILE) == O_TMPFILE) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return ::openat(at, name, flags, mode);
    };
    const int ended_by = signal_that_ends([&] {
        std::atomic<int> made{0};
        std::atomic<bool> failed{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t) {
            threads.emplace_back([&, t] {
                std::vector<OutputFile> outputs;
                for (int n = 0; n < OUTPUTS_EACH; ++n) {
                    const std::string target = folder / ("out-" + std::to_string(t) + "-" + std::to_string(n));
                    auto out = OutputFile::create(refusing, target.c_str());
                    if (!out) {
                        failed = true;
                        break;
                    }
                    if (!out->write(pattern_bytes(1000))) {
                        failed = true;
                        break;
                    }
                    outputs.push_back(std::move(*out));
                }
                ++made;
                for (;;) {
                    ::pause();  // holds its outputs until the signal ends the process
                }
            });
        }
        while (made < THREADS) {
            std::this_thread::yield();
        }
        if (failed) {
            ::_exit(3);
        }
        // To the process: whichever thread takes it removes every name.
        ::kill(::getpid(), SIGUSR1);
        for (;;) {
            ::pause();
        }
    });
    EXPECT_EQ(ended_by, SIGUSR1);
    EXPECT_TRUE(folder.names().empty()) << folder.names().size() << " names left";
}

// ---- a signal the program handles itself ---------------------------------------

// What the program's own handler of SIGUSR1 has seen.
volatile std::sig_atomic_t signals_handled = 0;
extern "C" void note_signal(int) { signals_handled = signals_handled + 1; }
extern "C" void note_signal_with_info(int, siginfo_t*, void*) { signals_handled = signals_handled + 1; }

struct OwnHandler {
    const char* name;
    int flags;
};
constexpr OwnHandler OWN_HANDLERS[] = {
    {"a handler", 0}, {"a handler with SA_SIGINFO", SA_SIGINFO}, {"a handler for one signal", static_cast<int>(SA_RESETHAND)}};

// In a process that has made no output yet: installs `own` for SIGUSR1,
// raises it while an output is in flight, and makes "first" and "second",
// then raises it again with "third" in flight. The exit status says which
// step failed.
int outputs_around_a_handled_signal(const OwnHandler& own, const Way& way, const std::string& folder)
{
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = own.flags;
    if ((own.flags & SA_SIGINFO) != 0) {
        action.sa_sigaction = note_signal_with_info;
    } else {
        action.sa_handler = note_signal;
    }
    if (::sigaction(SIGUSR1, &action, nullptr) != 0) {
        return 2;
    }
    reset_faults();
    faults().anonymous_open_errno = way.anonymous_open_errno;
    // The first output takes the signals over, in place of the handler.
    auto first = OutputFile::create(faulty_layer, (folder + "/first").c_str());
    if (!first || !first->write(pattern_bytes(1000))) {
        return 3;
    }
    ::raise(SIGUSR1);
    if (signals_handled != 1) {
        return 4;
    }
    if (!first->commit()) {
        return 5;
    }
    auto second = OutputFile::create(faulty_layer, (folder + "/second").c_str());
    if (!second || !second->write(pattern_bytes(2000)) || !second->commit()) {
        return 6;
    }
    auto third = OutputFile::create(faulty_layer, (folder + "/third").c_str());
    if (!third || !third->write(pattern_bytes(3000))) {
        return 7;
    }
    ::raise(SIGUSR1);  // after SA_RESETHAND, the default action: the end
    return signals_handled == 2 ? 0 : 8;
}

TEST(FileLayerSignalTest, ASignalThatTheProgramHandlesGoesToItsHandlerAndTakesNoOutput)
{
    // The file layer takes the signals over once per process, at its first
    // output: each case runs in a fresh image of this program.
    if (const char* child = std::getenv("ORVAN_TEST_OWN_HANDLER")) {
        const int own = child[0] - '0';
        const int way = child[1] - '0';
        ::_exit(outputs_around_a_handled_signal(OWN_HANDLERS[own], WAYS[way],
                                                std::getenv("ORVAN_TEST_OWN_HANDLER_FOLDER")));
    }
    const std::string test_name = std::string("--gtest_filter=") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
                                  "." + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (std::size_t own = 0; own < std::size(OWN_HANDLERS); ++own) {
        for (std::size_t way = 0; way < std::size(WAYS); ++way) {
            SCOPED_TRACE(std::string(OWN_HANDLERS[own].name) + ", " + WAYS[way].name);
            const ScratchFolder folder;
            const std::string which = std::to_string(own) + std::to_string(way);
            const int ended_by = signal_that_ends([&] {
                const int quiet = ::open("/dev/null", O_WRONLY);  // the fresh image's report
                ::dup2(quiet, STDOUT_FILENO);
                ::close(quiet);
                ::setenv("ORVAN_TEST_OWN_HANDLER", which.c_str(), 1);
                ::setenv("ORVAN_TEST_OWN_HANDLER_FOLDER", folder.path().c_str(), 1);
                ::execl("/proc/self/exe", "orvan_unit_tests", test_name.c_str(), static_cast<char*>(nullptr));
                ::_exit(1);
            });
            const bool once = (OWN_HANDLERS[own].flags & SA_RESETHAND) != 0;
            // Neither output made meanwhile is lost; the third, in flight at
            // the signal that ends the run, leaves nothing.
            EXPECT_EQ(ended_by, once ? SIGUSR1 : 0);
            ASSERT_EQ(folder.names(), (std::set<std::string>{"first", "second"}));
            EXPECT_EQ(read_whole_file(folder / "first"), pattern_bytes(1000));
            EXPECT_EQ(read_whole_file(folder / "second"), pattern_bytes(2000));
        }
    }
}

TEST_F(FileLayerTest, WriteReportsTheFailureAndStopsWriting)
{
    faults().write_budget = 100;
    auto out = OutputFile::create(faulty_layer, (folder / "target").c_str());
    ASSERT_TRUE(out);
    // 70000 bytes are more than one buffer, so this call has to reach the system and meets the
    // budget of 100. A small write would only be buffered and would report success.
    EXPECT_FALSE(out->write(pattern_bytes(70000)));
    // The layer could write again from here on, so the refusals below come from the failure that
    // the output remembers.
    faults().write_budget = std::numeric_limits<std::size_t>::max();
    EXPECT_FALSE(out->write(pattern_bytes(10)));  // no recovery once bytes were lost
    EXPECT_FALSE(out->commit());
    EXPECT_TRUE(folder.names().empty());
}

TEST_F(FileLayerTest, ShortWritesThatGoOnAreCompleted)
{
    // The system may accept fewer bytes than it is given without that being an error. At 999 bytes
    // a call, 150000 bytes take at least 151 calls, each going on where the last one stopped.
    faults().largest_write = 999;
    const Bytes content = pattern_bytes(150000);
    EXPECT_TRUE(write_and_commit(faulty_layer, folder / "target", content));
    EXPECT_EQ(read_whole_file(folder / "target"), content);
}

TEST_F(FileLayerTest, AFileSizeLimitFailsTheWriteAndLeavesNothing)
{
    const std::string target = folder / "target";
    write_whole_file(target, {1, 2, 3});
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    limited.rlim_cur = 100000;
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    struct sigaction saved_action;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignored, &saved_action), 0);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = write_and_commit(system_file_layer(), target, pattern_bytes(250000));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &saved_action, nullptr);
    EXPECT_FALSE(written);
    EXPECT_EQ(read_whole_file(target), (Bytes{1, 2, 3}));
    EXPECT_EQ(folder.names(), std::set<std::string>{"target"});
}

TEST_F(FileLayerTest, DroppingAnUncommittedFileLeavesNoTrace)
{
    const std::string target = folder / "target";
    write_whole_file(target, {4, 5});
    {
        auto out = OutputFile::create(system_file_layer(), target.c_str());
        ASSERT_TRUE(out);
        EXPECT_TRUE(out->write(pattern_bytes(100000)));
        auto moved = std::move(out);  // the moved-from file must not remove the temporary file twice
    }
    {
        auto out = OutputFile::create(system_file_layer(), (folder / "new").c_str());
        ASSERT_TRUE(out);
        EXPECT_TRUE(out->write(pattern_bytes(10)));
    }
    EXPECT_EQ(read_whole_file(target), (Bytes{4, 5}));
    EXPECT_EQ(folder.names(), std::set<std::string>{"target"});
}

}  // namespace
