// The fixed-width, zero-terminated text fields of the run's parameters.
#pragma once

#include <cstring>
#include <span>
#include <string_view>

inline bool is_empty(std::span<const char> field) { return field[0] == '\0'; }

// Copies `value` and a terminating zero into `field` and returns true. A
// value longer than the field's size less one is not cut: the field is left
// as it was and the result is false.
inline bool store_text(std::span<char> field, std::string_view value)
{
    if (value.size() > field.size() - 1) {
        return false;
    }
    std::memcpy(field.data(), value.data(), value.size());
    field[value.size()] = '\0';
    return true;
}
