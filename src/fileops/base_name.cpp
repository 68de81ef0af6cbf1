/*
 * Cuts stored names down to their last part and judges which of them may be created. When no
 * separator is found the whole name is returned, and the views returned point into the caller's
 * text.
 */
#include "fileops/base_name.h"

#include <algorithm>

#include "fileops/platform_files.h"

std::string_view base_name(std::string_view path)
{
    const auto separator = path.find_last_of(":\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string_view last_name_part(std::string_view stored_name)
{
    const auto separator = stored_name.find_last_of(":\\/");
    return separator == std::string_view::npos ? stored_name : stored_name.substr(separator + 1);
}

bool usable_plain_name(std::string_view name)
{
    const auto is_control = [](char c) {
        // Where char is signed, bytes from 0x80 up would otherwise be negative and pass for
        // control bytes.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    };
    return !name.empty() && name != "." && name != ".." &&
           std::none_of(name.begin(), name.end(), is_control) && system_holds_name(name);
}
