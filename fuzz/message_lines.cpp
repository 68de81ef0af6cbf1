/*
 * Turns printed output back into the catalogue messages behind it, in order; one line that fits no
 * message makes the whole result nullopt.
 */
#include "message_lines.h"

namespace {

// Every message a run past the usage screen can print.
constexpr Message FIRST_RUN_MESSAGE = Message::mode_missing;
constexpr Message LAST_MESSAGE = Message::key_file_not_written;

std::optional<Message> message_of_line(std::string_view line, Catalogue catalogue)
{
    std::optional<Message> best;
    std::size_t best_prefix = 0;
    for (int id = static_cast<int>(FIRST_RUN_MESSAGE); id <= static_cast<int>(LAST_MESSAGE); ++id) {
        const auto message = static_cast<Message>(id);
        const std::string_view text = catalogue(message);
        const std::size_t placeholder = text.find('%');
        if (placeholder == std::string_view::npos) {
            // A text without a placeholder must equal the whole line, and then wins over any
            // prefix found earlier.
            if (line == text) {
                return message;
            }
            continue;
        }
        const std::string_view prefix = text.substr(0, placeholder);
        // The longest prefix wins and a tie keeps the lower id; a text that starts with its
        // placeholder has prefix length 0 and is never chosen.
        if (line.substr(0, prefix.size()) == prefix && prefix.size() > best_prefix) {
            best = message;
            best_prefix = prefix.size();
        }
    }
    // After the prefix only asterisks, or nothing, may follow; any other character rejects the
    // line.
    if (best == Message::echo_authentication &&
        line.substr(best_prefix).find_first_not_of('*') != std::string_view::npos) {
        return std::nullopt;
    }
    return best;
}

}  // namespace

std::optional<std::vector<Message>> messages_of(std::string_view output, Catalogue catalogue)
{
    std::vector<Message> messages;
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        // An unended last line is refused, while empty output gives an empty list.
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::optional<Message> message = message_of_line(output.substr(0, end), catalogue);
        if (!message) {
            return std::nullopt;
        }
        messages.push_back(*message);
        output.remove_prefix(end + 1);
    }
    return messages;
}
