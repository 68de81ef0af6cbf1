#include "modes/key_material_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>

#include "testing/crypt_test_files.h"

namespace {

TEST(KeyFileLength, IsTheFileSizeForRegularAndReadThroughForOtherFiles)
{
    WorkFolder folder;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1375}, std::size_t{200'001}}) {
        write_bytes("KEY", random_bytes(size, 1));
        for (const bool not_regular : {false, true}) {
            const FileLayer& files = faulty_file_layer();
            faults().path = "KEY";
            faults().path_not_regular = not_regular;
            auto key = InputFile::open(files, "KEY");
            ASSERT_TRUE(key);
            // Read a little first: the count starts at the file's start.
            std::array<std::uint8_t, 10> some;
            ASSERT_TRUE(key->read(some));
            EXPECT_EQ(key_file_length(*key), size) << size << " " << not_regular;
        }
    }
}

TEST(KeyFileLength, ReadFailureGivesNothing)
{
    WorkFolder folder;
    write_bytes("KEY", random_bytes(5000, 2));
    const FileLayer& files = faulty_file_layer();
    faults().path = "KEY";
    faults().path_not_regular = true;
    faults().fail_path_reads = true;
    auto key = InputFile::open(files, "KEY");
    ASSERT_TRUE(key);
    EXPECT_EQ(key_file_length(*key), (SystemError{EIO, FileRole::none}));
}

TEST(ReadKeyBlock, BytesPastTheEndReadAsFF)
{
    WorkFolder folder;
    const Bytes key_bytes = random_bytes(300, 3);
    write_bytes("KEY", key_bytes);
    auto key = InputFile::open(system_file_layer(), "KEY");
    ASSERT_TRUE(key);
    std::array<std::uint8_t, 256> block;
    ASSERT_TRUE(read_key_block(*key, 300, 100, block));
    for (std::size_t i = 0; i < block.size(); ++i) {
        EXPECT_EQ(block[i], i < 200 ? key_bytes[100 + i] : 0xFF) << i;
    }
    ASSERT_TRUE(read_key_block(*key, 300, 5000, block));
    for (const std::uint8_t byte : block) {
        EXPECT_EQ(byte, 0xFF);
    }
    // A later block at the start reads the file's bytes again.
    ASSERT_TRUE(read_key_block(*key, 300, 0, block));
    EXPECT_EQ(Bytes(block.begin(), block.end()), Bytes(key_bytes.begin(), key_bytes.begin() + 256));
}

// The length is the key file's when the run began: what the file holds past
// it now does not count, and bytes it promised and no longer has are no
// key material.
TEST(ReadKeyBlock, TheLengthAtTheStartDecidesWhatIsReadAndWhatIsMissing)
{
    WorkFolder folder;
    const Bytes key_bytes = random_bytes(300, 6);
    write_bytes("KEY", key_bytes);
    auto key = InputFile::open(system_file_layer(), "KEY");
    ASSERT_TRUE(key);
    std::array<std::uint8_t, 256> block;
    // Grown to 300 bytes from the 200 it had.
    ASSERT_TRUE(read_key_block(*key, 200, 100, block));
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 100), Bytes(key_bytes.begin() + 100, key_bytes.begin() + 200));
    EXPECT_EQ(Bytes(block.begin() + 100, block.end()), Bytes(156, 0xFF));
    // Cut to 300 bytes from the 400 it had: the block is not padded, and no
    // error of the system's is told.
    const Result<void> cut = read_key_block(*key, 400, 100, block);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().number, 0);
    // A failed read is told apart from a cut file.
    write_bytes("KEY2", key_bytes);
    const FileLayer failing_reads = reads_that_fail_after(50);
    auto failing = InputFile::open(failing_reads, "KEY2");
    ASSERT_TRUE(failing);
    const Result<void> failed = read_key_block(*failing, 300, 0, block);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().number, EIO);
}

// Each read of the key file, by where its bytes go and how many it asks for.
struct KeyRead {
    const void* into;
    std::size_t count;
};
std::vector<KeyRead> key_reads;

// Stands in for the layer's read and passes the call on unchanged, so the data still arrives. A
// plain function pointer carries no state, hence the list at namespace scope.
ssize_t noting_read(int fd, void* buffer, std::size_t count)
{
    key_reads.push_back({buffer, count});
    return system_file_layer().read(fd, buffer, count);
}

// Key material is read into its block and nowhere else: no copy of the key
// file's bytes around a block stays in a read buffer for the rest of the run.
TEST(ReadKeyBlock, ReadsStraightIntoTheBlock)
{
    WorkFolder folder;
    write_bytes("KEY", random_bytes(200'000, 5));
    FileLayer noting = system_file_layer();
    noting.read = noting_read;
    auto key = InputFile::open(noting, "KEY");
    ASSERT_TRUE(key);
    key_reads.clear();
    std::array<std::uint8_t, 1376> block;
    ASSERT_TRUE(read_key_block(*key, 200'000, 100'000, block));
    ASSERT_FALSE(key_reads.empty());
    EXPECT_EQ(key_reads.front().into, block.data());
    EXPECT_EQ(key_reads.front().count, block.size());
    for (const KeyRead& read : key_reads) {
        EXPECT_GE(read.into, static_cast<const void*>(block.data()));
        EXPECT_LT(read.into, static_cast<const void*>(block.data() + block.size()));
    }
}

TEST(LoadCipher, BuildsTheCipherFromTheTwoBlocks)
{
    WorkFolder folder;
    const Bytes key_bytes = random_bytes(4000, 4);
    write_bytes("KEY", key_bytes);
    auto key = InputFile::open(system_file_layer(), "KEY");
    ASSERT_TRUE(key);
    struct Case {
        std::uint32_t mix;
        std::uint32_t wheel;
    };
    for (const Case c : {Case{0, 0}, Case{1744, 624}, Case{3744, 2624}, Case{3900, 3000}}) {
        Result<Cipher> cipher = load_cipher(*key, 4000, c.mix, c.wheel);
        ASSERT_TRUE(cipher);
        Bytes stream(64);
        for (auto& byte : stream) {
            byte = cipher->next_byte();
        }
        EXPECT_EQ(stream, keystream_of(key_bytes, c.mix, c.wheel, 64)) << c.mix << " " << c.wheel;
    }
}

}  // namespace
