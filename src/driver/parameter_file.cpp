#include "driver/parameter_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "driver/parameter_text.h"
#include "driver/read_number.h"
#include "driver/selected_field.h"
#include "driver/selector.h"
#include "driver/text_field.h"
#include "system/secret_memory.h"

namespace {

constexpr std::uint8_t CTRL_Z = 26;

using LineBuffer = std::array<char, LINE_READ_MOST_BYTES + 1>;

struct LineRead {
    std::size_t count;  // the bytes in the buffer
    bool cut;           // the line went on past them; the rest was skipped
};

// The byte after one read that filled the buffer without a line end: a
// line end there means the line was whole; anything else means the line
// was cut, and its rest up to its line feed is skipped, so that it can
// never be read as an entry of its own. False when a read fails.
bool skip_rest_of_line(ParameterText& text, bool& cut)
{
    cut = false;
    while (const std::optional<std::uint8_t> byte = text.next()) {
        if (*byte == '\n' || (!cut && *byte == '\r')) {
            return true;
        }
        cut = true;
    }
    return !text.failed() && !text.too_long();
}

// One read of a line into `line`, zero-terminated. Nothing at the end of the
// file; nothing also when a read fails, so a line cut short by the failure is
// dropped rather than taken as a shorter value, and so is one cut by the
// end of what is read of a parameter file.
std::optional<LineRead> read_line(ParameterText& text, LineBuffer& line)
{
    std::size_t count = 0;
    while (count < LINE_READ_MOST_BYTES) {
        const std::optional<std::uint8_t> byte = text.next();
        if (!byte) {
            if (text.failed() || text.too_long() || count == 0) {
                return std::nullopt;
            }
            break;
        }
        line[count++] = static_cast<char>(*byte);
        if (*byte == '\n') {
            break;
        }
    }
    line[count] = '\0';
    bool cut = false;
    if (count == LINE_READ_MOST_BYTES && std::memchr(line.data(), '\n', count) == nullptr &&
        std::memchr(line.data(), '\r', count) == nullptr && !skip_rest_of_line(text, cut)) {
        return std::nullopt;
    }
    return LineRead{count, cut};
}

// A value whose line was cut, or that holds a zero byte, is `unusable`: it
// is refused as too long, since its first part would be another value than
// the one written.
void fill_text(std::span<char> field, ValueField which, std::string_view value, bool unusable,
               OverlongValues& overlong)
{
    if (!is_empty(field) || overlong.contains(which) || (value.empty() && !unusable)) {
        return;
    }
    if (unusable || !store_text(field, value)) {
        overlong.mark(which, true);
    }
}

void fill_length(std::string_view value, bool unusable, RunParameters& parameters, OverlongValues& overlong)
{
    if (parameters.requested_length != 0 || overlong.contains(ValueField::length_text)) {
        return;
    }
    if (unusable || value.size() > LENGTH_ENTRY_MOST_CHARACTERS) {
        overlong.mark(ValueField::length_text, true);
        return;
    }
    // The view ends at the line's terminating zero, so it reads as a C string.
    parameters.requested_length = read_number(value.data());
}

void fill_mode(std::uint8_t mode, RunParameters& parameters)
{
    if (parameters.mode == MODE_NONE) {
        parameters.mode = mode;
        parameters.status = STATUS_RAN;
    }
}

// `line` is the line without its line end, followed by a zero byte in its
// buffer. A zero byte among the first three does not end the line: the first
// and the third are not examined, and a zero selector selects nothing. From
// the fourth on, a zero byte would end the value where the file goes on, so
// a value holding one is refused like one too long: its first part would be
// another value than the one written.
void apply_entry(std::string_view line, bool cut, RunParameters& parameters, OverlongValues& overlong)
{
    // An empty value still points into the buffer, at the line's end.
    const std::string_view value = line.substr(std::min<std::size_t>(3, line.size()));
    const std::optional<SelectedField> entry = selected_field(selector_of(line));
    // A parameter file names no other parameter file.
    if (!entry || entry->field == ValueField::parameter_file) {
        return;
    }
    const bool unusable = cut || value.find('\0') != std::string_view::npos;
    switch (entry->kind) {
    case SelectedKind::mode:
        fill_mode(entry->mode, parameters);
        break;
    case SelectedKind::text:
        fill_text(text_field(parameters, entry->field), entry->field, value, unusable, overlong);
        break;
    case SelectedKind::length:
        fill_length(value, unusable, parameters, overlong);
        break;
    }
}

}  // namespace

bool read_parameter_file(InputFile& file, RunParameters& parameters, OverlongValues& overlong)
{
    LineBuffer line;
    // A line may hold the authentication.
    const WipedOnExit line_wiped(line);
    ParameterText text(file);
    while (const std::optional<LineRead> read = read_line(text, line)) {
        if (std::memchr(line.data(), CTRL_Z, read->count) != nullptr) {
            continue;
        }
        // The line ends at its first carriage return or line feed.
        const std::string_view bytes(line.data(), read->count);
        const std::size_t length = std::min(bytes.find_first_of("\r\n"), bytes.size());
        line[length] = '\0';
        apply_entry(std::string_view(line.data(), length), read->cut, parameters, overlong);
    }
    return !text.too_long();
}
