/*
 * Reads the first answer straight into the caller's array and the second into a local buffer, then
 * keeps the first only if both have the same length and the same bytes. An empty first answer ends
 * the dialogue without a second prompt.
 */
#include "driver/ask_authentication.h"

#include <cstring>

#include "system/secret_memory.h"

AskedAuthentication ask_authentication(AskHidden ask, const Console& console,
                                       std::array<char, 256>& authentication)
{
    const HiddenLine first = ask(console.catalogue(Message::prompt_authentication), authentication);
    if (first.outcome == TerminalAnswer::too_long) {
        return AskedAuthentication::too_long;
    }
    if (first.outcome != TerminalAnswer::answered || first.length == 0) {
        authentication[0] = '\0';
        return AskedAuthentication::not_asked;
    }
    std::array<char, 256> again{};
    // Declared right after the buffer, so each return below wipes it.
    const WipedOnExit again_wiped(again);
    const HiddenLine second = ask(console.catalogue(Message::prompt_authentication_again), again);
    if (second.outcome == TerminalAnswer::too_long) {
        secure_wipe(authentication.data(), authentication.size());
        return AskedAuthentication::too_long;
    }
    // Lengths are compared first, so memcmp only runs over bytes that both answers have: "abc" and
    // "" stop at 0 against 3.
    if (second.outcome != TerminalAnswer::answered || second.length != first.length ||
        std::memcmp(again.data(), authentication.data(), first.length) != 0) {
        secure_wipe(authentication.data(), authentication.size());
        return AskedAuthentication::differ;
    }
    return AskedAuthentication::taken;
}
