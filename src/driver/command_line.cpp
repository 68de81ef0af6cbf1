#include "driver/command_line.h"

#include <cstddef>
#include <string_view>

#include "driver/read_number.h"
#include "driver/selector.h"
#include "driver/text_field.h"
#include "system/platform_files.h"
#include "system/secret_memory.h"

namespace {

template <std::size_t N>
void take_text(std::array<char, N>& field, ValueField which, const char* value, OverlongValues& overlong)
{
    const bool fits = store_text(field, value);
    if (!fits) {
        field[0] = '\0';
    }
    overlong.mark(which, !fits);
}

// Stores the value of the value switch `selector`.
void take_value(char selector, const char* value, RunParameters& parameters, OverlongValues& overlong)
{
    switch (selector) {
    case 'a':
        take_text(parameters.authentication, ValueField::authentication, value, overlong);
        break;
    case 'c':
        take_text(parameters.crypted_file, ValueField::crypted_file, value, overlong);
        break;
    case 'f':
        take_text(parameters.plain_file, ValueField::plain_file, value, overlong);
        break;
    case 'k':
        take_text(parameters.key_file, ValueField::key_file, value, overlong);
        break;
    case 'p':
        take_text(parameters.parameter_file, ValueField::parameter_file, value, overlong);
        break;
    case 'l':
        parameters.requested_length = read_number(value);
        break;
    }
}

InfoRequest info_request_of(std::string_view argument)
{
    // "/?" is how Windows programs are asked for their usage.
    if (argument == "--help" || argument == "/?") {
        return InfoRequest::help;
    }
    return argument == "--version" ? InfoRequest::version : InfoRequest::none;
}

}  // namespace

void scan_command_line(std::span<char* const> arguments, RunParameters& parameters,
                       OverlongValues& overlong)
{
    const SlashSwitches slash =
        paths_start_with_slash() ? SlashSwitches::one_character : SlashSwitches::any_length;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const char selector = switch_selector(arguments[at], slash);
        switch (selector) {
        case 'e':
            parameters.mode = MODE_ENCRYPT;
            break;
        case 'd':
            parameters.mode = MODE_DECRYPT;
            break;
        case 'm':
            parameters.mode = MODE_MAKE_KEY_FILE;
            break;
        case 'a':
        case 'c':
        case 'f':
        case 'k':
        case 'l':
        case 'p':
            if (at + 1 == arguments.size()) {
                return;
            }
            ++at;
            take_value(selector, arguments[at], parameters, overlong);
            if (selector == 'a') {
                // Copied, the secret need not stay where the process list shows it.
                blank_argument(arguments[at]);
            }
            break;
        default:
            if (const InfoRequest info = info_request_of(arguments[at]); info != InfoRequest::none) {
                if (parameters.info == InfoRequest::none) {
                    parameters.info = info;
                }
            } else {
                parameters.status = STATUS_USAGE_OR_REFUSED;
            }
            break;
        }
    }
}
