// The orvan program's command line: a command, options and files, options
// before or after the files, "--" ending them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "driver/orvan_texts.h"

enum class OrvanCommand { none, keygen, encrypt, decrypt, verify, inspect };

inline constexpr std::uint32_t ORVAN_DEFAULT_KEY_LENGTH = 100000;
// As many outputs as the system layer of every system can clean up after a
// signal at once.
inline constexpr unsigned ORVAN_MOST_JOBS = 64;

struct OrvanOptions {
    OrvanCommand command = OrvanCommand::none;
    bool help = false;
    bool version = false;
    std::optional<std::string> key;
    std::optional<std::string> output;
    std::optional<std::string> output_folder;
    std::string suffix = ".crypt";
    std::optional<std::string> authentication_file;
    std::uint32_t length = ORVAN_DEFAULT_KEY_LENGTH;
    std::optional<unsigned> jobs;  // none: one per processor
    bool force = false;
    bool quiet = false;
    bool json = false;
    std::vector<std::string> files;  // the key file, for keygen
};

// A usage error: the text that tells it and the values of its placeholders.
struct UsageError {
    OrvanText text;
    std::vector<std::string> values;
};

// Reads `arguments` (without the program's name). Options take their value
// as "--key FILE", "--key=FILE", "-k FILE" or "-kFILE"; short flags may be
// joined ("-fq"). "-" alone is a file (standard input or output). The first
// argument that is no option names the command. Checks what the command
// needs and allows; with --help or --version, nothing but unknown options
// and commands.
std::variant<OrvanOptions, UsageError> parse_orvan_arguments(std::span<const std::string> arguments);

// The command's name as typed ("encrypt").
std::string_view command_name(OrvanCommand command);

// The candidate closest to `word` when one is close: one or two edits
// (a letter missing, added, changed, or two letters swapped) away, closer
// than any other, or the only candidate that begins with `word` (of two
// letters or more). Empty when none is.
std::string nearest_word(std::string_view word, std::span<const std::string_view> candidates);
