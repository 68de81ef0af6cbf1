/*
 * Cuts a path down to its last part, decides whether a name may be created in the folder, and
 * makes any bytes printable, working on the characters alone apart from the final question to
 * system_holds_name.
 */
#include "format/base_name.h"

#include <algorithm>

#include "system/platform_files.h"

std::string_view base_name(std::string_view path)
{
    const auto separator = path.find_last_of(":\\/");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

bool usable_plain_name(std::string_view name)
{
    const auto is_control = [](char c) {
        // Without the cast, a signed char such as 0xC3 would be negative and count as a control
        // byte.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    };
    return !name.empty() && name.front() != '.' && std::none_of(name.begin(), name.end(), is_control) &&
           system_holds_name(name);
}

std::string shown_name(std::string_view name)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string shown;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            shown += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            shown += {'\\', 'x', digits[byte >> 4], digits[byte & 0xF]};
        }
    }
    return shown;
}
