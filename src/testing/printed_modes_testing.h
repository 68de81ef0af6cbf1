// The working modes as an edition runs them: their notices, progress and
// outcome told on `console` through ConsoleEvents and say_outcome, so that
// a test can check a mode's lines as the programs print them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "driver/outcome_lines.h"
#include "modes/decrypt_file.h"
#include "modes/encrypt_file.h"
#include "modes/make_key_file.h"

// Three wrappers share one course: build a ConsoleEvents on the caller's console, run the mode
// with it to its end, hand the outcome to say_outcome on that same console, and return it
// unchanged. A test can therefore check the printed lines and the returned value of one run. The
// defaults are the system's file layer and no parameter file; a test passes its own FileLayer to
// bring in faults, and here its own RandomSource too.
inline ModeOutcome encrypt_printing(const char* plain_path, const char* crypted_path, const char* key_path,
                                    const Console& console, const FileLayer& files = system_file_layer(),
                                    const std::optional<FileIdentity>& parameter_file = std::nullopt,
                                    const RandomSource& random = system_random_bytes)
{
    ConsoleEvents events(console);
    const ModeOutcome outcome = encrypt_file(plain_path, crypted_path, key_path, events, files, parameter_file, random);
    say_outcome(console, outcome);
    return outcome;
}

// `plain_path` goes to decrypt_file by non-const reference, so whatever the mode changes in it is
// visible to the caller afterwards.
inline ModeOutcome decrypt_printing(const char* crypted_path, const char* key_path, PlainPath& plain_path,
                                    const Console& console, const FileLayer& files = system_file_layer(),
                                    const std::optional<FileIdentity>& parameter_file = std::nullopt)
{
    ConsoleEvents events(console);
    const ModeOutcome outcome = decrypt_file(crypted_path, key_path, plain_path, events, files, parameter_file);
    say_outcome(console, outcome);
    return outcome;
}

// `authentication` is a view of writable characters, so the caller must supply a buffer of its
// own; a string literal does not convert.
inline ModeOutcome make_key_file_printing(std::span<char> authentication, const char* key_path,
                                          std::uint32_t length, const Console& console,
                                          const FileLayer& files = system_file_layer(),
                                          const std::optional<FileIdentity>& parameter_file = std::nullopt)
{
    ConsoleEvents events(console);
    const ModeOutcome outcome = make_key_file(authentication, key_path, length, events, files, parameter_file);
    say_outcome(console, outcome);
    return outcome;
}
