#include "driver/read_number.h"

#include <cstdint>
#include <cstring>

std::uint32_t read_number(const char* text)
{
    while (*text != '\0' && std::strchr(" \t\n\v\f\r", *text) != nullptr) {
        ++text;
    }
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') {
        ++text;
    }
    // The magnitude is gathered in 64 bits and held at the first value past
    // the signed 32-bit range, so that no count of digits can overflow it.
    constexpr std::int64_t past_range = std::int64_t{INT32_MAX} + 2;
    std::int64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        magnitude = magnitude * 10 + (*text - '0');
        if (magnitude > past_range) {
            magnitude = past_range;
        }
    }
    std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) {
        value = INT32_MAX;
    } else if (value < INT32_MIN) {
        value = INT32_MIN;
    }
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}
