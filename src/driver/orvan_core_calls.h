// The working modes as the orvan program calls them: each call returns the
// messages the mode reported, in order, instead of printing them. One call
// (the header reading too) runs at a time, since they share one cipher state.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "driver/orvan_language.h"
#include "format/plain_path.h"
#include "messages/messages.h"
#include "modes/crypted_header_reading.h"

// `progress`: where the mode draws its progress line, or null.
std::vector<Message> call_encrypt(const char* plain, const char* crypted, const char* key, OrvanLanguage language,
                                  std::FILE* progress);
std::vector<Message> call_decrypt(const char* crypted, const char* key, PlainPath& plain, OrvanLanguage language,
                                  std::FILE* progress);
// Wipes `authentication` (zero-terminated) as make_key_file does.
std::vector<Message> call_make_key_file(std::array<char, 256>& authentication, const char* key_path,
                                        std::uint32_t length, OrvanLanguage language, std::FILE* progress);

HeaderReading call_read_header(const char* crypted, const char* key);

// Whether `reported` holds `id`.
bool reported(const std::vector<Message>& messages, Message id);
