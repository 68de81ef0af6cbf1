// The selector of a command-line argument or a parameter-file line.
#pragma once

#include <string_view>

// The second character of `text`; '\0' when it has fewer than two. The first
// character is never examined, so "-e", "/e" and "xe" select alike.
inline char selector_of(const char* text) { return text[0] == '\0' ? '\0' : text[1]; }

// The second byte of a parameter-file line, which may hold zero bytes;
// '\0' when it has fewer than two.
inline char selector_of(std::string_view line) { return line.size() < 2 ? '\0' : line[1]; }
