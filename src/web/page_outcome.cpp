/*
 * Cuts a run's printed text into lines and compares each with four catalogue messages; a later
 * match replaces an earlier one, and a text without a match stays failed.
 */
#include "web/page_outcome.h"

#include <array>
#include <utility>

PageOutcome outcome_of(std::string_view printed, Catalogue catalogue)
{
    // The last of these lines decides: a decryption says "File decrypted!"
    // before its CRC verdict.
    constexpr std::array<std::pair<Message, PageOutcome>, 4> endings = {{
        {Message::key_file_created, PageOutcome::key_file_made},
        {Message::file_encrypted, PageOutcome::encrypted},
        {Message::crc_ok, PageOutcome::decrypted},
        {Message::crc_wrong, PageOutcome::decrypted_crc_wrong},
    }};
    PageOutcome outcome = PageOutcome::failed;
    while (!printed.empty()) {
        const std::size_t end = printed.find('\n');
        const std::string_view line = printed.substr(0, end);
        // Without a line feed, end + 1 would wrap to 0 and remove nothing, so the loop would never
        // finish; the whole rest goes instead.
        printed.remove_prefix(end == std::string_view::npos ? printed.size() : end + 1);
        for (const auto& [message, ending] : endings) {
            if (line == catalogue(message)) {
                outcome = ending;
            }
        }
    }
    return outcome;
}
