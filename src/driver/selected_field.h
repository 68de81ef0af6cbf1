// What each selector of the command line and of the parameter file sets: one
// table for both, so that the two cannot come to read a letter differently.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "driver/overlong_values.h"
#include "driver/run_parameters.h"

// A selector sets the working mode, a text field, or the requested length.
enum class SelectedKind : std::uint8_t { mode, text, length };

struct SelectedField {
    char selector;
    SelectedKind kind;
    std::uint8_t mode;  // for a mode selector
    ValueField field;   // for a text or the length selector
};

inline constexpr SelectedField SELECTED_FIELDS[] = {
    {'e', SelectedKind::mode, MODE_ENCRYPT, {}},
    {'d', SelectedKind::mode, MODE_DECRYPT, {}},
    {'m', SelectedKind::mode, MODE_MAKE_KEY_FILE, {}},
    {'a', SelectedKind::text, MODE_NONE, ValueField::authentication},
    {'c', SelectedKind::text, MODE_NONE, ValueField::crypted_file},
    {'f', SelectedKind::text, MODE_NONE, ValueField::plain_file},
    {'k', SelectedKind::text, MODE_NONE, ValueField::key_file},
    {'p', SelectedKind::text, MODE_NONE, ValueField::parameter_file},
    {'l', SelectedKind::length, MODE_NONE, ValueField::length_text},
};

// The entry of `selector`; nothing for a letter that selects nothing.
constexpr std::optional<SelectedField> selected_field(char selector)
{
    for (const SelectedField& entry : SELECTED_FIELDS) {
        if (entry.selector == selector) {
            return entry;
        }
    }
    return std::nullopt;
}

// The text field of `parameters` that `field` names (not length_text, which
// has none: the length is stored as a number).
std::span<char> text_field(RunParameters& parameters, ValueField field);
