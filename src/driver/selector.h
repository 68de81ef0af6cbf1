// The selector of a command-line argument or a parameter-file line.
#pragma once

#include <string_view>

// Which words of the command line that start with '/' are switches: where
// paths may start with '/', only '/' and one character (the DOS form "/e"),
// so that "/media/usb/letter.crypt" stays a word; elsewhere any of them.
enum class SlashSwitches { one_character, any_length };

// The selector of the command-line word `argument`: its second character
// when the word is a switch, that is when it starts with '-' or is a slash
// form that `slash` allows; '\0' for any other word ("letter.crypt", "xe")
// and for words of fewer than two characters. What follows the second
// character is dropped.
inline char switch_selector(const char* argument, SlashSwitches slash)
{
    const bool is_switch =
        argument[0] == '-' ||
        (argument[0] == '/' && (slash == SlashSwitches::any_length || (argument[1] != '\0' && argument[2] == '\0')));
    return is_switch ? argument[1] : '\0';
}

// The second byte of a parameter-file line, which may hold zero bytes;
// '\0' when it has fewer than two.
inline char selector_of(std::string_view line) { return line.size() < 2 ? '\0' : line[1]; }
