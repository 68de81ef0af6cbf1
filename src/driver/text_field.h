// The fixed-width, zero-terminated text fields of the run's parameters.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

template <std::size_t N>
bool is_empty(const std::array<char, N>& field)
{
    return field[0] == '\0';
}

// Copies `value` and a terminating zero into `field` and returns true. A
// value longer than N - 1 characters is not cut: the field is left as it was
// and the result is false.
template <std::size_t N>
bool store_text(std::array<char, N>& field, std::string_view value)
{
    if (value.size() > N - 1) {
        return false;
    }
    std::memcpy(field.data(), value.data(), value.size());
    field[value.size()] = '\0';
    return true;
}
