#include "modes/keystream_combine.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

#include "cipher/cipher.h"
#include "format/file_crc32.h"
#include "testing/crypt_test_files.h"

namespace {

constexpr std::size_t CHUNK = 1 << 16;
constexpr std::size_t UNLIMITED = std::numeric_limits<std::size_t>::max();

// Bytes the layer below lets through before its reads or writes fail with
// EIO; the reads and writes run on combine_stream's second thread as well.
std::size_t read_budget = UNLIMITED;
std::size_t write_budget = UNLIMITED;

template <class Call>
ssize_t within_budget(std::size_t& budget, std::size_t count, Call call)
{
    if (budget == 0) {
        errno = EIO;
        return -1;
    }
    const ssize_t done = call(std::min(count, budget));
    if (done > 0) budget -= static_cast<std::size_t>(done);
    return done;
}

const FileLayer& budget_layer(std::size_t reads, std::size_t writes)
{
    read_budget = reads;
    write_budget = writes;
    static const FileLayer layer = [] {
        FileLayer files = system_file_layer();
        files.read = [](int fd, void* buffer, std::size_t count) {
            return within_budget(read_budget, count,
                                 [&](std::size_t n) { return system_file_layer().read(fd, buffer, n); });
        };
        files.write = [](int fd, const void* buffer, std::size_t count) {
            return within_budget(write_budget, count,
                                 [&](std::size_t n) { return system_file_layer().write(fd, buffer, n); });
        };
        return files;
    }();
    return layer;
}

// A cipher at the start of the keystream of one fixed key.
Cipher start_keystream()
{
    MixBlock mix;
    WheelBlock wheel;
    for (std::size_t n = 0; n < mix.size(); ++n) mix[n] = static_cast<std::uint8_t>(n * 7 + 1);
    for (std::size_t n = 0; n < wheel.size(); ++n) wheel[n] = static_cast<std::uint8_t>(n * 13 + 5);
    return Cipher(mix, wheel);
}

// `bytes` combined with the start of the keystream, and the keystream bytes
// that follow them.
struct Combined {
    Bytes bytes;
    std::array<std::uint8_t, 16> after;
};

Combined combined_in_memory(Bytes bytes)
{
    Cipher cipher = start_keystream();
    cipher.xor_bytes(bytes);
    Combined result{std::move(bytes), {}};
    cipher.next_bytes(result.after);
    return result;
}

struct StreamRun {
    Result<void> outcome;
    std::uint32_t input_crc = CRC32_START;
    std::uint32_t output_crc = CRC32_START;
    std::array<std::uint8_t, 16> after{};
};

// Streams `read_before` and then the file IN (as a plain file) into OUT (as
// a crypted file) from the start of the keystream and commits OUT whatever
// the outcome, so that what was written can be looked at.
StreamRun stream(const FileLayer& files, const Bytes& read_before = {})
{
    Cipher cipher = start_keystream();
    Result<InputFile> in = InputFile::open(files, "IN", InputFile::Accept::any_file, FileRole::plain);
    Result<OutputFile> out = OutputFile::create(files, "OUT", NewFileMode::shared,
                                                OutputFile::IfTargetExists::replace, FileRole::crypted);
    EXPECT_TRUE(in && out);
    StreamRun run{};
    run.outcome = combine_stream(cipher, *in, *out, &run.input_crc, &run.output_crc, read_before);
    cipher.next_bytes(run.after);
    EXPECT_TRUE(out->commit());
    return run;
}

std::uint32_t crc_register(const Bytes& bytes)
{
    return crc32_update(CRC32_START, bytes);
}

// Chunk boundaries matter: the chunks after the first are read, and the
// chunks before the last written, on a second thread while a chunk is
// combined.
TEST(CombineStream, GivesWhatCombiningInMemoryGivesAtEveryLength)
{
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{1}, CHUNK - 1, CHUNK, CHUNK + 1, 2 * CHUNK, 3 * CHUNK + 4321}) {
        WorkFolder folder;
        const Bytes plain = random_bytes(length, static_cast<std::uint32_t>(length));
        write_bytes("IN", plain);
        const StreamRun run = stream(system_file_layer());
        const Combined expected = combined_in_memory(plain);
        EXPECT_TRUE(run.outcome) << length;
        EXPECT_EQ(read_bytes("OUT"), expected.bytes) << length;
        EXPECT_EQ(run.input_crc, crc_register(plain)) << length;
        EXPECT_EQ(run.output_crc, crc_register(expected.bytes)) << length;
        // The keystream moved on by exactly the bytes handled.
        EXPECT_EQ(run.after, expected.after) << length;
    }
}

// Bytes read before the call (a header window's tail, from a pipe) come
// first and count as read, whether they fill the first chunk or not.
TEST(CombineStream, BytesReadBeforeComeFirst)
{
    const std::pair<std::size_t, std::size_t> splits[] = {
        {5, 0}, {5, 1}, {5, CHUNK - 5}, {5, CHUNK - 4}, {CHUNK, 0}, {CHUNK, 2 * CHUNK + 3}, {300, 3 * CHUNK},
    };
    for (const auto& [before, rest] : splits) {
        WorkFolder folder;
        const Bytes plain = random_bytes(before + rest, static_cast<std::uint32_t>(before * 31 + rest));
        write_bytes("IN", Bytes(plain.begin() + static_cast<std::ptrdiff_t>(before), plain.end()));
        const StreamRun run = stream(system_file_layer(), Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(before)));
        const Combined expected = combined_in_memory(plain);
        EXPECT_TRUE(run.outcome) << before << "+" << rest;
        EXPECT_EQ(read_bytes("OUT"), expected.bytes) << before << "+" << rest;
        EXPECT_EQ(run.input_crc, crc_register(plain)) << before << "+" << rest;
        EXPECT_EQ(run.after, expected.after) << before << "+" << rest;
    }
}

// What was written before the failure is the combined start of the input,
// in whole chunks, none of them past the bytes that could be read.
TEST(CombineStream, AFailedReadEndsTheStreamWithItsFailure)
{
    for (const std::size_t readable : {std::size_t{1000}, CHUNK, 2 * CHUNK + 1000}) {
        WorkFolder folder;
        const Bytes plain = random_bytes(4 * CHUNK, 31);
        write_bytes("IN", plain);
        const StreamRun run = stream(budget_layer(readable, UNLIMITED));
        EXPECT_EQ(run.outcome, (SystemError{EIO, FileRole::plain})) << readable;
        const Bytes written = read_bytes("OUT").value_or(Bytes{});
        EXPECT_EQ(written.size() % CHUNK, 0U) << readable;
        EXPECT_LE(written.size(), readable) << readable;
        const Combined expected =
            combined_in_memory(Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(written.size())));
        EXPECT_EQ(written, expected.bytes) << readable;
    }
}

TEST(CombineStream, AFailedWriteEndsTheStream)
{
    for (const std::size_t writable : {std::size_t{0}, CHUNK + 10, 3 * CHUNK}) {
        WorkFolder folder;
        write_bytes("IN", random_bytes(5 * CHUNK, 32));
        Cipher cipher = start_keystream();
        const FileLayer& files = budget_layer(UNLIMITED, writable);
        Result<InputFile> in = InputFile::open(files, "IN", InputFile::Accept::any_file, FileRole::plain);
        Result<OutputFile> out = OutputFile::create(files, "OUT", NewFileMode::shared,
                                                    OutputFile::IfTargetExists::replace, FileRole::crypted);
        ASSERT_TRUE(in && out);
        const SystemError failed_write{EIO, FileRole::crypted};
        EXPECT_EQ(combine_stream(cipher, *in, *out), failed_write) << writable;
        EXPECT_EQ(out->write(Bytes{1}), failed_write) << writable;
        // Once a write has failed, a new stream into that output fails with it.
        EXPECT_EQ(combine_stream(cipher, *in, *out), failed_write) << writable;
    }
}

}  // namespace
