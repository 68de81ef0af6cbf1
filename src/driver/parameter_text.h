// The bytes of a parameter file as UTF-8, whichever way an editor saved it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "system/file_layer.h"

// The most bytes of a parameter file that are read: far more than a real
// one holds (its six entries take a few KiB), so that a file without an end
// (/dev/zero) cannot keep a run reading.
inline constexpr std::size_t PARAMETER_FILE_MOST_BYTES = std::size_t{1} << 20;

// Reads `file` byte by byte from its start, up to PARAMETER_FILE_MOST_BYTES. A UTF-8 byte-order mark at the
// start is skipped. A file that starts with a UTF-16 byte-order mark (little
// or big endian) is read as UTF-16 of that order and handed on as UTF-8; a
// lone surrogate and an odd last byte each become U+FFFD. Anything else is
// handed on as it is. The bytes held in between are wiped when it is done.
class ParameterText {
public:
    explicit ParameterText(InputFile& file);
    ~ParameterText();
    ParameterText(const ParameterText&) = delete;
    ParameterText& operator=(const ParameterText&) = delete;

    // The next byte; nothing at the end of the file, after a failed read
    // (failed() tells it) and once the file has gone on past
    // PARAMETER_FILE_MOST_BYTES (too_long() tells it).
    std::optional<std::uint8_t> next();
    bool failed() const { return failed_; }
    bool too_long() const { return too_long_; }

private:
    enum class Encoding { utf8, utf16_little, utf16_big };

    std::optional<std::uint8_t> next_raw();
    std::optional<std::uint16_t> next_unit();
    bool decode_next();

    // One read of up to `bytes.size()` bytes into `bytes`; 0 at the end and
    // after a failure, which it notes.
    std::size_t read(std::span<std::uint8_t> bytes);

    InputFile& file_;
    bool failed_ = false;
    std::size_t read_ = 0;  // the file's bytes read so far
    bool too_long_ = false;
    Encoding encoding_ = Encoding::utf8;
    // The first bytes, read to find a byte-order mark, that belong to the text.
    std::array<std::uint8_t, 3> start_{};
    std::size_t start_at_ = 0;
    std::size_t start_end_ = 0;
    // A unit read after a high surrogate that turned out not to pair with it.
    std::optional<std::uint16_t> held_unit_;
    // The UTF-8 bytes of the last code point decoded, not yet handed on.
    std::array<std::uint8_t, 4> pending_{};
    std::size_t pending_at_ = 0;
    std::size_t pending_end_ = 0;
};
