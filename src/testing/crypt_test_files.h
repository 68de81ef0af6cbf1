// Helpers for the tests of encryption and decryption: a scratch folder,
// whole-file reads and writes, a captured console, and an encoder of crypted
// files built from the cipher directly, independent of encrypt_file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "format/crypted_header.h"
#include "messages/messages.h"
#include "system/file_layer.h"
#include "testing/faulty_file_layer.h"
#include "testing/file_layer_testing.h"
#include "testing/reference_crc32.h"

using Bytes = std::vector<std::uint8_t>;

// A scratch folder that is the current folder while the object lives.
class WorkFolder {
public:
    WorkFolder();
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // The names in the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path previous_;
    ScratchFolder folder_;
};

void write_bytes(const std::string& path, const Bytes& bytes);
// The whole file, or nothing when there is none.
std::optional<Bytes> read_bytes(const std::string& path);
bool file_exists(const std::string& path);

// `count` bytes of a pseudo-random run chosen by `seed`.
Bytes random_bytes(std::size_t count, std::uint32_t seed);

// The reason line of a path through a file as if it were a folder: Windows
// tells it as a path that is not there.
inline constexpr Message NOT_A_FOLDER = ON_WINDOWS ? Message::reason_no_such_file : Message::reason_not_a_folder;

// What the console has printed, line by line.
std::vector<std::string> lines_of(const CapturedConsole& console);

// The lines of `ids` in the English edition.
std::vector<std::string> english_lines(std::initializer_list<Message> ids);

// `count` keystream bytes after cipher_init with the mix block at
// `mix_position` and the wheel block at `wheel_position` of `key` (bytes
// past its end read as 0xFF).
Bytes keystream_of(const Bytes& key, std::uint32_t mix_position, std::uint32_t wheel_position,
                   std::size_t count);

// The crypted file that holds `plain` under `header`, made with `key`.
Bytes crypted_from_parts(const Bytes& key, const CryptedHeader& header, const Bytes& plain);

