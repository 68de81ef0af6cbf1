/*
 * Turns the raw bytes of an input file into UTF-8, handed on one byte per call. The constructor
 * reads the first three bytes and settles the encoding from them. From then on next() passes bytes
 * straight through from next_raw(), or for UTF-16 empties a small buffer that decode_next()
 * refills with one code point at a time. Failure and excess length are kept as flags, because
 * next() answers both just as it answers the end of the file.
 */
#include "driver/parameter_text.h"

#include <algorithm>
#include <initializer_list>
#include <span>

#include "system/secret_memory.h"
#include "system/utf8.h"

ParameterText::ParameterText(InputFile& file) : file_(file)
{
    // A short file gives fewer than three bytes, so a mark is compared only after its length has
    // been checked against start_end_.
    start_end_ = read(std::span(start_.data(), start_.size()));
    read_ = start_end_;
    const auto starts_with = [&](std::initializer_list<std::uint8_t> mark) {
        return start_end_ >= mark.size() && std::equal(mark.begin(), mark.end(), start_.begin());
    };
    if (starts_with({0xEF, 0xBB, 0xBF})) {
        start_at_ = 3;
    } else if (starts_with({0xFF, 0xFE})) {
        encoding_ = Encoding::utf16_little;
        // The third byte already read is then the first half of the first unit; next_raw() hands
        // it on before it reads further.
        start_at_ = 2;
    } else if (starts_with({0xFE, 0xFF})) {
        encoding_ = Encoding::utf16_big;
        start_at_ = 2;
    }
}

std::size_t ParameterText::read(std::span<std::uint8_t> bytes)
{
    const Result<std::size_t> count = file_.read(bytes);
    // A failure stays noted even if a later read succeeds.
    failed_ = failed_ || !count;
    return count ? *count : 0;
}

ParameterText::~ParameterText()
{
    secure_wipe(start_.data(), start_.size());
    secure_wipe(pending_.data(), pending_.size());
    secure_wipe(&held_unit_, sizeof held_unit_);
}

std::optional<std::uint8_t> ParameterText::next_raw()
{
    if (start_at_ < start_end_) {
        return start_[start_at_++];
    }
    std::uint8_t byte = 0;
    if (too_long_ || read(std::span(&byte, 1)) == 0) {
        return std::nullopt;
    }
    // The limit counts the mark's bytes too. A file of exactly the limit ends normally, as only a
    // byte beyond it sets the flag, and that byte is dropped.
    if (++read_ > PARAMETER_FILE_MOST_BYTES) {
        too_long_ = true;
        return std::nullopt;
    }
    return byte;
}

std::optional<std::uint16_t> ParameterText::next_unit()
{
    if (held_unit_) {
        const std::uint16_t unit = *held_unit_;
        held_unit_.reset();
        return unit;
    }
    const std::optional<std::uint8_t> first = next_raw();
    if (!first) {
        return std::nullopt;
    }
    const std::optional<std::uint8_t> second = next_raw();
    if (!second) {
        if (failed_) {
            return std::nullopt;
        }
        return static_cast<std::uint16_t>(REPLACEMENT_CHARACTER);
    }
    return encoding_ == Encoding::utf16_little ? static_cast<std::uint16_t>(*first | (*second << 8))
                                               : static_cast<std::uint16_t>((*first << 8) | *second);
}

// Decodes the next code point into pending_; false at the end or a failure.
bool ParameterText::decode_next()
{
    const std::optional<std::uint16_t> unit = next_unit();
    if (!unit) {
        return false;
    }
    std::uint32_t code_point = *unit;
    if (is_low_surrogate(*unit)) {
        code_point = REPLACEMENT_CHARACTER;
    } else if (is_high_surrogate(*unit)) {
        const std::optional<std::uint16_t> low = next_unit();
        if (!low && failed_) {
            return false;
        }
        if (low && is_low_surrogate(*low)) {
            code_point = code_point_of(*unit, *low);
        } else {
            // The unit that did not pair is kept for the next call: D83D 002D gives U+FFFD, then
            // "-". At the end of the file `low` is empty and nothing is held.
            held_unit_ = low;
            code_point = REPLACEMENT_CHARACTER;
        }
    }
    pending_at_ = 0;
    pending_end_ = encode_utf8(code_point, pending_);
    return true;
}

std::optional<std::uint8_t> ParameterText::next()
{
    if (encoding_ == Encoding::utf8) {
        return next_raw();
    }
    if (pending_at_ == pending_end_ && !decode_next()) {
        return std::nullopt;
    }
    return pending_[pending_at_++];
}
