#include "driver/command_line.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "driver/parameter_file.h"
#include "driver/read_number.h"
#include "driver/selected_field.h"
#include "driver/selector.h"
#include "driver/text_field.h"
#include "system/platform_files.h"
#include "system/secret_memory.h"

namespace {

// Stores the value of a text field, or empties the field and marks it
// refused when the value does not fit.
void take_text(std::span<char> field, ValueField which, const char* value, OverlongValues& overlong)
{
    // Success is recorded as well as failure: with -k and 4096 characters, then `-k key`, the
    // first call empties the field and marks it, the second stores "key" and clears the mark.
    const bool fits = store_text(field, value);
    if (!fits) {
        field[0] = '\0';
    }
    overlong.mark(which, !fits);
}

// Reads the length, or marks it refused when its text is longer than the
// parameter file's `l` entry may be: such a length is no longer the one
// written.
void take_length(const char* value, RunParameters& parameters, OverlongValues& overlong)
{
    const bool fits = std::string_view(value).size() <= LENGTH_ENTRY_MOST_CHARACTERS;
    parameters.requested_length = fits ? read_number(value) : 0;
    overlong.mark(ValueField::length_text, !fits);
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
        const std::optional<SelectedField> entry = selected_field(switch_selector(arguments[at], slash));
        if (entry && entry->kind == SelectedKind::mode) {
            parameters.mode = entry->mode;
        } else if (entry) {
            if (at + 1 == arguments.size()) {
                return;
            }
            ++at;
            if (entry->kind == SelectedKind::length) {
                take_length(arguments[at], parameters, overlong);
            } else {
                take_text(text_field(parameters, entry->field), entry->field, arguments[at], overlong);
            }
            if (entry->field == ValueField::authentication) {
                // Copied, the secret need not stay where the process list shows it.
                blank_argument(arguments[at]);
            }
        } else {
            if (const InfoRequest info = info_request_of(arguments[at]); info != InfoRequest::none) {
                if (parameters.info == InfoRequest::none) {
                    parameters.info = info;
                }
            } else {
                parameters.status = STATUS_USAGE_OR_REFUSED;
            }
        }
    }
}
