// Values refused because they do not fit their field. A cut file name would
// act on another file, so such a run ends with a message instead.
#pragma once

#include <array>
#include <cstddef>

#include "messages/messages.h"

// The fields that can receive a value too long for them, in the order of the
// usage screen.
enum class ValueField : std::size_t {
    key_file,
    parameter_file,
    crypted_file,
    plain_file,
    length_text,  // the text of an `l` entry before it is read as a number
    authentication,
};
inline constexpr std::size_t VALUE_FIELD_COUNT = 6;

struct OverlongValues {
    std::array<bool, VALUE_FIELD_COUNT> refused{};

    bool contains(ValueField field) const { return refused[static_cast<std::size_t>(field)]; }
    void mark(ValueField field, bool too_long) { refused[static_cast<std::size_t>(field)] = too_long; }
    bool any() const;
};

// Prints one line for each refused field, naming its switch and how many
// characters the field holds.
void report_overlong(const OverlongValues& values, const Console& console);
