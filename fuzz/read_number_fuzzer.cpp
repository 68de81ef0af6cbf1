// read_number against a plain restatement of the number rule: white space,
// one optional sign, decimal digits, saturation at the signed 32-bit limits,
// the 32 bits returned as unsigned. Any difference is a failure.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "driver/read_number.h"
#include "fuzz_check.h"

namespace {

bool is_white_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::uint32_t reference_number(const std::string& text)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t smallest = std::numeric_limits<std::int32_t>::min();
    std::size_t at = 0;
    while (at < text.size() && is_white_space(text[at])) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // The magnitude is held to just past the largest negative value, so it
    // never overflows and still saturates on either side.
    std::int64_t magnitude = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        magnitude = std::min<std::int64_t>(magnitude * 10 + (text[at] - '0'), -smallest);
        ++at;
    }
    const std::int64_t value = negative ? std::max(-magnitude, smallest) : std::min(magnitude, largest);
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The text ends at the first zero byte, as a C string does.
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    FUZZ_CHECK(read_number(text.c_str()) == reference_number(text));
    return 0;
}
