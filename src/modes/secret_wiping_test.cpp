// After each working mode returns, on success and on failure, every cipher
// it built and the key-material buffers it used have been wiped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cipher/cipher_state.h"
#include "cipher/key_material.h"
#include "modes/decrypt_file.h"
#include "modes/encrypt_file.h"
#include "modes/make_key_file.h"
#include "testing/crypt_test_files.h"
#include "testing/wipe_recorder_testing.h"
#include "testing/printed_modes_testing.h"

namespace {

// Fixed seeds give the same key and plain bytes on each run, so the mix blocks can be compared
// with known places in KEY.
const Bytes KEY = random_bytes(5000, 21);
const Bytes PLAIN = random_bytes(3000, 22);
// Offsets of the body's blocks in KEY, stored in the header of the test file C. They differ from
// the header's own position 0, so a load from the wrong place shows up.
constexpr std::uint32_t BODY_MIX = 1000;
constexpr std::uint32_t BODY_WHEEL = 2000;

struct ModeRun {
    const char* name;
    std::function<void(const Console&)> run;
    std::string last_line;
    // Where each mix block loaded lies in KEY (nothing: drawn at random); for
    // -m, which makes its key material, none.
    std::vector<std::optional<std::uint32_t>> mix_positions;
    // When set, one load is expected whatever mix_positions holds, and its mix block need only be
    // other than zero, as its content is not in KEY.
    bool makes_key_material = false;
};

PlainPath empty_plain_path()
{
    return PlainPath{};
}

std::vector<ModeRun> mode_runs()
{
    return {
        // Encryption reads the header's key material first, then the body's,
        // both before the body.
        {"encrypted", [](const Console& c) { encrypt_printing("P", "OUT", "KEY", c); }, "File encrypted!",
         {0, std::nullopt}},
        {"encrypt_write_fails",
         [](const Console& c) {
             const FileLayer& files = faulty_file_layer();
             faults().write_budget = 0;
             encrypt_printing("P", "OUT", "KEY", c, files);
         },
         "Error: The encrypted file could not be written!", {0, std::nullopt}},
        {"encrypt_key_missing", [](const Console& c) { encrypt_printing("P", "OUT", "NO_KEY", c); },
         "Error: The key file could not be opened!", {}},
        {"decrypted",
         [](const Console& c) {
             PlainPath plain = empty_plain_path();
             decrypt_printing("C", "KEY", plain, c);
         },
         "CRC ok!", {0, BODY_MIX}},
        {"decrypt_key_short",
         [](const Console& c) {
             PlainPath plain = empty_plain_path();
             decrypt_printing("C", "SHORT_KEY", plain, c);
         },
         "Error: The key file is short. It needs at least 3376 bytes!", {0}},
        {"key_file_made", [](const Console& c) {
             std::string authentication = "secret";
             make_key_file_printing(authentication, "NEW_KEY", 2000, c);
         },
         "The key file was created!", {}, true},
        {"key_file_not_created", [](const Console& c) {
             std::string authentication = "secret";
             make_key_file_printing(authentication, "NO/KEY", 2000, c);
         },
         "Error: The key file could not be opened!", {}},
    };
}

void PrintTo(const ModeRun& mode, std::ostream* out) { *out << mode.name; }

class SecretWiping : public ::testing::TestWithParam<ModeRun> {};

TEST_P(SecretWiping, LeavesNoKeyMaterialAndNoCipherState)
{
    const ModeRun& mode = GetParam();
    WorkFolder folder;
    write_bytes("KEY", KEY);
    write_bytes("SHORT_KEY", Bytes(KEY.begin(), KEY.begin() + 3000));
    write_bytes("P", PLAIN);
    write_bytes("C",
                crypted_from_parts(KEY, make_header(BODY_MIX, BODY_WHEEL, "DECRYPTED", reference_crc32(PLAIN)), PLAIN));
    WipeRecorder recorder;
    CapturedConsole out;
    mode.run(out.console());
    std::vector<std::string> lines = lines_of(out);
    if (!lines.empty() && lines.back().starts_with("Reason: ")) {
        lines.pop_back();  // why a file step failed
    }
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.back(), mode.last_line);

    const auto mix_blocks = recorder.of_size(MIX_BLOCK_SIZE);
    const auto wheel_blocks = recorder.of_size(WHEEL_BLOCK_SIZE);
    const std::size_t loads = mode.makes_key_material ? 1 : mode.mix_positions.size();
    ASSERT_EQ(mix_blocks.size(), loads);
    ASSERT_EQ(wheel_blocks.size(), loads);
    // A cipher for each load of key material (-m builds three from its
    // blocks), each wiped while it still held its state.
    const auto states = recorder.of_size(sizeof(CipherState));
    EXPECT_EQ(states.size(), mode.makes_key_material ? 3 : loads);
    for (const Bytes& state : states) {
        EXPECT_FALSE(all_zero(state));
    }
    for (std::size_t n = 0; n < loads; ++n) {
        EXPECT_FALSE(all_zero(wheel_blocks[n]));
        if (mode.makes_key_material) {
            EXPECT_FALSE(all_zero(mix_blocks[n]));
        } else if (mode.mix_positions[n]) {
            const auto from = KEY.begin() + *mode.mix_positions[n];
            EXPECT_EQ(mix_blocks[n], Bytes(from, from + MIX_BLOCK_SIZE)) << "load " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, SecretWiping, ::testing::ValuesIn(mode_runs()),
                         [](const ::testing::TestParamInfo<ModeRun>& info) { return info.param.name; });

// The key file's bytes pass through the chunk they are generated into and
// through the output file's buffer; neither keeps them.
TEST(SecretWiping, KeyFileBytesLeaveNoCopyBehind)
{
    WorkFolder folder;
    WipeRecorder recorder;
    CapturedConsole out;
    std::string authentication = "secret";
    make_key_file_printing(authentication, "NEW_KEY", 2000, out.console());
    const Bytes key = read_bytes("NEW_KEY").value_or(Bytes());
    ASSERT_EQ(key.size(), 2000u);
    const auto buffers = recorder.of_size(std::size_t{1} << 16);
    const auto copies = std::count_if(buffers.begin(), buffers.end(), [&](const Bytes& region) {
        return std::equal(key.begin(), key.end(), region.begin());
    });
    EXPECT_EQ(copies, 2);
}

}  // namespace

