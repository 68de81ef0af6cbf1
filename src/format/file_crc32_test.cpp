/*
 * Checks the CRC-32 code at two levels. The register functions are compared with a reference
 * implementation over many lengths, offsets and starting values; file_crc32 is then run on real
 * files in a scratch folder, for known values, chunk boundaries, failures to open or read, and
 * independence from another open stream.
 */
#include "format/file_crc32.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "format/crc32_clmul.h"
#include "testing/file_layer_testing.h"
#include "testing/reference_crc32.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Lengths around the 16- and 64-byte blocks of the carry-less fold and the
// 8-byte steps of the tables, at every alignment, from any register.
TEST(Crc32Update, MatchesTheBitwiseDefinitionAtEveryLengthAndAlignment)
{
    // Longer than the longest length and offset together, 65,543 + 3, so no span runs past the
    // end.
    const Bytes data = pattern_bytes(70'000, 3);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    // 4096 + 15 leaves the fold 15 bytes over, one table step and seven single ones; 65536 + 7
    // leaves only single steps.
    for (const std::size_t n : {1023, 4096 + 15, 65536 + 7}) lengths.push_back(n);
    for (const std::size_t length : lengths) {
        for (const std::size_t offset : {0, 1, 2, 3}) {
            for (const std::uint32_t start : {0xFFFFFFFFU, 0U, 0x12345678U}) {
                const std::uint8_t* at = data.data() + offset;
                ASSERT_EQ(crc32_update(start, std::span(at, length)), reference_crc32_update(start, {at, length}))
                    << "length " << length << " offset " << offset << " start " << start;
            }
        }
    }
}

TEST(Crc32Clmul, FoldMatchesTheBitwiseDefinition)
{
    if (!crc32_clmul_available()) {
        GTEST_SKIP() << "this processor lacks carry-less multiplication";
    }
    const Bytes data = pattern_bytes(5000, 4);
    // Starts at 64 and goes up by 16 because the fold accepts no other sizes.
    for (std::size_t size = 64; size <= 4096; size += 16) {
        for (const std::size_t offset : {0, 5}) {
            const std::uint8_t* at = data.data() + offset;
            ASSERT_EQ(crc32_clmul_fold(0xFFFFFFFF, at, size), reference_crc32_update(0xFFFFFFFF, {at, size}))
                << "size " << size << " offset " << offset;
        }
    }
}

// GoogleTest builds a new fixture object for each test, so no test shares its `folder` object with
// another.
class FileCrc32Test : public ::testing::Test {
protected:
    // Goes through a real file, written anew at the same path on each call. A failure becomes
    // nullopt, which compares unequal to any expected CRC instead of being dereferenced.
    std::optional<std::uint32_t> crc_of(const Bytes& content)
    {
        write_whole_file(folder / "file", content);
        const Result<std::uint32_t> crc = file_crc32((folder / "file").c_str());
        return crc ? std::optional<std::uint32_t>(*crc) : std::nullopt;
    }
    ScratchFolder folder;
};

TEST_F(FileCrc32Test, KnownValues)
{
    struct Case {
        Bytes content;
        std::uint32_t crc;
    };
    const Case cases[] = {
        {{}, 0x00000000},
        {bytes_of("123456789"), 0xCBF43926},
        {bytes_of("The quick brown fox jumps over the lazy dog"), 0x414FA339},
        {Bytes{0x00}, 0xD202EF8D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.content.begin(), c.content.end()));
        EXPECT_EQ(crc_of(c.content), c.crc);
    }
}

TEST_F(FileCrc32Test, EveryByteIsData)
{
    // The literal is split after \x1a because a hexadecimal escape takes in every hex digit that
    // follows, and "after" begins with two.
    const Bytes with_controls = bytes_of("line\r\nnext\x1a" "after the end-of-file mark\n\x1a\x1a");
    const Bytes cut_at_mark = bytes_of("line\r\nnext\x1a");
    EXPECT_EQ(crc_of(with_controls), reference_crc32(with_controls));
    // A reader that stopped at the first \x1a would see the same bytes in both files and give
    // equal CRCs.
    EXPECT_NE(crc_of(with_controls), crc_of(cut_at_mark));
}

TEST_F(FileCrc32Test, LargeFilesAreReadToTheirEnd)
{
    // One byte below, exactly at and one byte above the 65,536-byte chunk, then a size of 15
    // chunks and 16,963 bytes.
    for (const std::size_t size : {65535u, 65536u, 65537u, 1000003u}) {
        SCOPED_TRACE(size);
        const Bytes content = pattern_bytes(size, 5);
        EXPECT_EQ(crc_of(content), reference_crc32(content));
    }
}

// Eight bytes are taken at a time; every length of remainder must come out
// the same as the bytes taken one by one.
TEST_F(FileCrc32Test, EveryLengthAroundTheEightByteStepMatches)
{
    // Below 64 bytes the fold is never used, so these sizes test the tables alone: none to three
    // eight-byte steps, with each remainder from 0 to 7.
    for (std::size_t size = 1; size <= 24; ++size) {
        SCOPED_TRACE(size);
        const Bytes content = pattern_bytes(size, 11);
        EXPECT_EQ(crc_of(content), reference_crc32(content));
    }
}

TEST_F(FileCrc32Test, AFileThatCannotBeOpenedGivesNoCrc)
{
    std::filesystem::create_directory(folder / "sub");
    const std::pair<std::string, int> cases[] = {{folder / "missing", ENOENT}, {"", ENOENT}, {folder / "sub", EISDIR}};
    for (const auto& [path, error] : cases) {
        SCOPED_TRACE(path);
        // The role passed in must come back in the error beside the system's error number.
        EXPECT_EQ(file_crc32(path.c_str(), system_file_layer(), FileRole::plain), (SystemError{error, FileRole::plain}));
    }
}

TEST_F(FileCrc32Test, AReadErrorGivesNoCrcNotAPartialOne)
{
    write_whole_file(folder / "file", pattern_bytes(1000));
    // One failure before any byte has arrived and one halfway through the 1,000 bytes, where a
    // register for the first half already exists.
    for (const std::size_t delivered : {0, 500}) {
        SCOPED_TRACE(delivered);
        EXPECT_EQ(file_crc32((folder / "file").c_str(), reads_that_fail_after(delivered)),
                  (SystemError{EIO, FileRole::none}));
    }
}

TEST_F(FileCrc32Test, LeavesAnotherStreamOnTheSameFileAlone)
{
    const Bytes content = pattern_bytes(200000, 1);
    write_whole_file(folder / "file", content);
    auto held = InputFile::open(system_file_layer(), (folder / "file").c_str());
    ASSERT_TRUE(held);
    Bytes first(1000);
    ASSERT_EQ(held->read(first), 1000u);
    EXPECT_EQ(file_crc32((folder / "file").c_str()), reference_crc32(content));
    // Has room for the whole file, so a held stream that had been set back to the start would
    // deliver 200,000 bytes and not the expected 199,000.
    Bytes rest(content.size());
    EXPECT_EQ(held->read(rest), content.size() - 1000);
    EXPECT_EQ(Bytes(rest.begin(), rest.begin() + 1000), Bytes(content.begin() + 1000, content.begin() + 2000));
    EXPECT_EQ(read_whole_file(folder / "file"), content);
}

}  // namespace
