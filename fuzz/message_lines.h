// Reading a run's output back as the messages that made it, so that a fuzz
// target can check that every line is a whole text of the catalogue.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messages/messages.h"

// The messages whose texts make up `output`, line by line, or nothing when a
// line fits no text of the catalogue (a text without placeholders must match
// exactly, one with placeholders up to its first one), when the output does
// not end with a line feed, or when the authentication's echo shows anything
// but asterisks. The usage screen's texts are not looked for.
std::optional<std::vector<Message>> messages_of(std::string_view output, Catalogue catalogue);
