// The file layer's Windows steps: what a build that merely compiles gets
// wrong (text mode, a rename that refuses an existing target, inode 0 for
// every file, 32-bit sizes), and the output rule with its Windows means.
#include "system/file_layer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <winioctl.h>

#include "testing/file_layer_testing.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The steps of POSIX systems (O_TMPFILE, symbolic links, FIFOs, signals,
// permission bits, file-size limits) have their tests in file_layer_test.cpp,
// which the Windows build leaves out: Windows has none of them.

bool write_and_commit(const FileLayer& files, const std::string& target, const Bytes& bytes)
{
    auto out = OutputFile::create(files, target.c_str());
    return out && out->write(bytes) && static_cast<bool>(out->commit());
}

Bytes read_through(InputFile& in)
{
    Bytes all;
    std::vector<std::uint8_t> chunk(4096);
    for (;;) {
        const Result<std::size_t> got = in.read(chunk);
        EXPECT_TRUE(got);
        if (!got || *got == 0) {
            return all;
        }
        all.insert(all.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*got));
    }
}

// Line feeds, carriage returns and Ctrl-Z, which text mode would turn into
// CR LF, drop or take for the end of the file, among other bytes.
Bytes text_mode_bait()
{
    Bytes bytes = {'a', '\n', 'b', '\r', '\n', 0x1A, 'c', '\r', 'd', '\n', '\n', 0x1A};
    const Bytes more = pattern_bytes(100'000);
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

TEST(WindowsFileLayer, EveryByteIsWrittenAndReadAsItIs)
{
    ScratchFolder folder;
    const Bytes bytes = text_mode_bait();
    ASSERT_TRUE(write_and_commit(system_file_layer(), folder / "out", bytes));
    EXPECT_EQ(fs::file_size(folder / "out"), bytes.size());
    EXPECT_EQ(read_whole_file(folder / "out"), bytes);

    write_whole_file(folder / "in", bytes);
    auto in = InputFile::open(system_file_layer(), (folder / "in").c_str());
    ASSERT_TRUE(in);
    EXPECT_EQ(in->regular_size(), bytes.size());
    EXPECT_EQ(read_through(*in), bytes);
}

int refuse_renameat(int, const char*, int, const char*, bool)
{
    errno = EACCES;
    return -1;
}

TEST(WindowsFileLayer, AnExistingTargetIsReplacedAndKeptOnFailure)
{
    ScratchFolder folder;
    write_whole_file(folder / "target", pattern_bytes(5000, 1));
    const Bytes shorter = pattern_bytes(100, 2);
    ASSERT_TRUE(write_and_commit(system_file_layer(), folder / "target", shorter));
    EXPECT_EQ(read_whole_file(folder / "target"), shorter);

    FileLayer refusing = system_file_layer();
    refusing.renameat = refuse_renameat;
    EXPECT_FALSE(write_and_commit(refusing, folder / "target", pattern_bytes(300, 3)));
    EXPECT_EQ(read_whole_file(folder / "target"), shorter);
    EXPECT_EQ(folder.names(), std::set<std::string>{"target"});
}

TEST(WindowsFileLayer, OneFileIsKnownByAnyOfItsNamesAndTwoFilesApart)
{
    ScratchFolder folder;
    fs::create_directory(folder / "sub");
    write_whole_file(folder / "DEMO.KEY", {1});
    write_whole_file(folder / "other", {1});
    fs::create_hard_link(folder / "DEMO.KEY", folder / "second");
    const auto identity = identity_of((folder / "DEMO.KEY").c_str());
    ASSERT_TRUE(identity);
    for (const std::string name : {"demo.key", ".\\DEMO.KEY", "./Demo.Key", "sub\\..\\DEMO.KEY", "second"}) {
        EXPECT_EQ(identity_of((folder / name).c_str()), identity) << name;
    }
    EXPECT_NE(identity_of((folder / "other").c_str()), identity);
    EXPECT_FALSE(identity_of((folder / "missing").c_str()));

    auto open = InputFile::open(system_file_layer(), (folder / "demo.key").c_str());
    ASSERT_TRUE(open);
    EXPECT_EQ(open->identity(), identity);
}

// A file of 5 GiB that holds only its last bytes: past every 32-bit size
// and offset.
TEST(WindowsFileLayer, SizesAndOffsetsPast4GiBAreExact)
{
    ScratchFolder folder;
    const std::string path = folder / "large";
    constexpr std::uint64_t SIZE = (std::uint64_t{5} << 30) + 3;
    {
        const std::wstring name = fs::path(path).wstring();
        const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        DWORD ignored = 0;
        ::DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
        LARGE_INTEGER end;
        end.QuadPart = static_cast<LONGLONG>(SIZE - 3);
        ASSERT_TRUE(::SetFilePointerEx(handle, end, nullptr, FILE_BEGIN));
        DWORD written = 0;
        ASSERT_TRUE(::WriteFile(handle, "end", 3, &written, nullptr));
        ASSERT_TRUE(::CloseHandle(handle));
    }
    auto in = InputFile::open(system_file_layer(), path.c_str());
    ASSERT_TRUE(in);
    EXPECT_EQ(in->regular_size(), SIZE);
    ASSERT_TRUE(in->seek(SIZE - 4));
    std::vector<std::uint8_t> last(8);
    ASSERT_EQ(in->read(last), 4U);
    EXPECT_EQ(last, (std::vector<std::uint8_t>{0, 'e', 'n', 'd', 0, 0, 0, 0}));
}

TEST(WindowsFileLayer, DevicesAndPipesAreWrittenInPlace)
{
    auto null = OutputFile::create(system_file_layer(), "NUL");
    ASSERT_TRUE(null);
    EXPECT_TRUE(null->written_in_place());
    EXPECT_TRUE(null->write(pattern_bytes(100'000)));
    EXPECT_TRUE(null->commit());

    const std::string pipe_name = "\\\\.\\pipe\\orvan-test-" + std::to_string(::GetCurrentProcessId());
    const HANDLE server = ::CreateNamedPipeA(pipe_name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                             0, 1 << 16, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    const Bytes sent = text_mode_bait();
    Bytes received;
    std::thread reader([&] {
        ::ConnectNamedPipe(server, nullptr);
        std::vector<std::uint8_t> chunk(4096);
        DWORD got = 0;
        while (::ReadFile(server, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) && got > 0) {
            received.insert(received.end(), chunk.begin(), chunk.begin() + got);
        }
    });
    {
        auto pipe = OutputFile::create(system_file_layer(), pipe_name.c_str());
        EXPECT_TRUE(pipe && pipe->written_in_place() && pipe->write(sent) && pipe->commit());
    }
    reader.join();
    ::CloseHandle(server);
    EXPECT_EQ(received, sent);
}

// A key file is read by position: a pipe gives its bytes once, so it is
// refused as soon as it is open; a device or a file on a disk is not.
TEST(WindowsFileLayer, AFileReadByPositionIsNoPipe)
{
    const std::string pipe_name = "\\\\.\\pipe\\orvan-key-test-" + std::to_string(::GetCurrentProcessId());
    const HANDLE server = ::CreateNamedPipeA(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                             1 << 16, 0, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(InputFile::open(system_file_layer(), pipe_name.c_str(), InputFile::Accept::by_position));
    ::CloseHandle(server);

    ScratchFolder folder;
    const std::string regular = folder / "key";
    write_whole_file(regular, pattern_bytes(100));
    EXPECT_TRUE(InputFile::open(system_file_layer(), regular.c_str(), InputFile::Accept::by_position));
    EXPECT_TRUE(InputFile::open(system_file_layer(), "NUL", InputFile::Accept::by_position));
}

// Until commit() the output lives in the target's folder, however the path
// separates it: so the move over the target never crosses a volume.
TEST(WindowsFileLayer, TheOutputIsWrittenInTheTargetsFolder)
{
    ScratchFolder folder;
    fs::create_directory(folder / "sub");
    for (const std::string separator : {"\\", "/"}) {
        const std::string target = folder.path().string() + separator + "sub" + separator + "out";
        auto out = OutputFile::create(system_file_layer(), target.c_str());
        ASSERT_TRUE(out) << separator;
        ASSERT_TRUE(out->write(pattern_bytes(10)));
        EXPECT_EQ(folder.names(), std::set<std::string>{"sub"}) << separator;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder / "sub"), fs::directory_iterator()), 1) << separator;
        ASSERT_TRUE(out->commit());
        EXPECT_EQ(read_whole_file((folder.path() / "sub" / "out").string()), pattern_bytes(10));
        fs::remove(folder.path() / "sub" / "out");
    }
    // A drive-relative path: the folder ends at the drive's colon.
    const std::string drive = folder.path().root_name().string();
    const std::string current = fs::current_path().string();
    fs::current_path(folder / "sub");
    EXPECT_TRUE(write_and_commit(system_file_layer(), drive + "out", pattern_bytes(20)));
    fs::current_path(current);
    EXPECT_EQ(read_whole_file((folder.path() / "sub" / "out").string()), pattern_bytes(20));
}

TEST(WindowsFileLayer, NamesAreUtf8)
{
    ScratchFolder folder;
    // Joined by hand: std::filesystem would take the bytes for another code.
    const std::string name = folder.path().string() + "\\Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC.txt";  // "Grüße €.txt"
    ASSERT_TRUE(write_and_commit(system_file_layer(), name, pattern_bytes(10)));
    EXPECT_TRUE(fs::exists(folder.path() / fs::path(L"Gr\u00FC\u00DFe \u20AC.txt")));
    EXPECT_TRUE(InputFile::open(system_file_layer(), name.c_str()));
    // Bytes that are not UTF-8 name no file.
    const std::string bad = folder.path().string() + "\\bad\xFF";
    EXPECT_FALSE(OutputFile::create(system_file_layer(), bad.c_str()));
    EXPECT_EQ(folder.names().size(), 1U);
}

TEST(WindowsFileLayer, AnUncommittedOutputLeavesNothing)
{
    ScratchFolder folder;
    write_whole_file(folder / "kept", {7});
    {
        auto out = OutputFile::create(system_file_layer(), (folder / "kept").c_str());
        ASSERT_TRUE(out);
        ASSERT_TRUE(out->write(pattern_bytes(200'000)));
    }
    {
        auto out = OutputFile::create(system_file_layer(), (folder / "new").c_str());
        ASSERT_TRUE(out);
        ASSERT_TRUE(out->write(pattern_bytes(200'000)));
    }
    EXPECT_EQ(folder.names(), std::set<std::string>{"kept"});
    EXPECT_EQ(read_whole_file(folder / "kept"), Bytes{7});
}

}  // namespace
