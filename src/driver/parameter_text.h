// The bytes of a parameter file as UTF-8, whichever way an editor saved it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "system/file_layer.h"

// Reads `file` byte by byte from its start. A UTF-8 byte-order mark at the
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

    // The next byte; nothing at the end of the file or after a failed read
    // (the file's failed() tells which).
    std::optional<std::uint8_t> next();

private:
    enum class Encoding { utf8, utf16_little, utf16_big };

    std::optional<std::uint8_t> next_raw();
    std::optional<std::uint16_t> next_unit();
    bool decode_next();

    InputFile& file_;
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
