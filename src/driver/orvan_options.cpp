/*
 * Turns a command line into options or a usage error, driven by two tables: how each option is
 * spelled and which options each command allows. The parser walks the arguments once, storing
 * option values and collecting the rest as operands, of which the first becomes the command and
 * the others its files. The rules that join command, options and files are checked after that
 * walk, because options may stand before the command. Unknown names are compared with the known
 * ones by edit distance to suggest a likely spelling.
 */
#include "driver/orvan_options.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

enum class Option {
    key, output, output_folder, force, jobs, quiet, json, suffix, length, authentication_file, help, version,
};

struct OptionSpelling {
    Option option;
    std::string_view long_name;
    char short_name;  // 0: none
    bool takes_value;
};

// The size has to match the entries: a larger one would add value-initialized spellings, that is
// Option::key with an empty name, which "--=x" would match.
constexpr std::array<OptionSpelling, 12> OPTIONS = {{
    {Option::key, "key", 'k', true},
    {Option::output, "output", 'o', true},
    {Option::output_folder, "output-dir", 'C', true},
    {Option::force, "force", 'f', false},
    {Option::jobs, "jobs", 'j', true},
    {Option::quiet, "quiet", 'q', false},
    {Option::json, "json", 0, false},
    {Option::suffix, "suffix", 0, true},
    {Option::length, "length", 'l', true},
    {Option::authentication_file, "authentication-file", 0, true},
    {Option::help, "help", 'h', false},
    {Option::version, "version", 0, false},
}};

struct CommandSpelling {
    OrvanCommand command;
    std::string_view name;
    std::vector<Option> allowed;  // besides help and version
};

const std::array<CommandSpelling, 5>& commands()
{
    // Built on the first call and kept, since vectors holding heap memory cannot live in a
    // constexpr table. OrvanCommand::none has no entry.
    static const std::array<CommandSpelling, 5> table = {{
        {OrvanCommand::keygen, "keygen", {Option::length, Option::authentication_file, Option::force, Option::quiet,
                                          Option::json}},
        {OrvanCommand::encrypt, "encrypt", {Option::key, Option::output, Option::output_folder, Option::force,
                                            Option::jobs, Option::quiet, Option::json, Option::suffix}},
        {OrvanCommand::decrypt, "decrypt", {Option::key, Option::output, Option::output_folder, Option::force,
                                            Option::jobs, Option::quiet, Option::json}},
        {OrvanCommand::verify, "verify", {Option::key, Option::jobs, Option::quiet, Option::json}},
        {OrvanCommand::inspect, "inspect", {Option::key, Option::jobs, Option::quiet, Option::json}},
    }};
    return table;
}

// Decimal digits only, within [least, most].
std::optional<std::uint64_t> read_count(std::string_view text, std::uint64_t least, std::uint64_t most)
{
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that is no digit, so "2k" leaves stop before end. It
    // takes no sign for an unsigned value, so "-1" is an error, and so is a number too large for
    // 64 bits.
    if (text.empty() || error != std::errc() || stop != end || value < least || value > most) {
        return std::nullopt;
    }
    return value;
}

// Optimal string alignment distance: insertions, deletions, changes and
// swaps of two neighbours, each one edit.
std::size_t edit_distance(std::string_view a, std::string_view b)
{
    // d[i][j] is the distance between the first i letters of a and the first j of b. The first row
    // and column compare with an empty word, where each letter costs one edit.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // The last two letters are crossed. For "encrpyt" and "encrypt" this holds at i = j =
            // 6, where d[4][4] + 1 gives 1 instead of the 2 that two changes would cost.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// Remembered for check(), which can judge an option only when the command is known.
struct Given {
    Option option;
    std::string spelled;  // as typed, for messages
};

// Parses one command line. The span only borrows the arguments, so they must outlive the parser.
// The position at_ is a member because value_after() moves it past a value that run() must not
// read again.
class Parser {
public:
    explicit Parser(std::span<const std::string> arguments) : arguments_(arguments) {}

    std::variant<OrvanOptions, UsageError> run()
    {
        std::vector<std::string> operands;
        bool options_ended = false;
        for (at_ = 0; at_ < arguments_.size(); ++at_) {
            const std::string& argument = arguments_[at_];
            // An empty argument and a lone "-" are operands, and so is everything behind "--". The
            // "--" itself is dropped, but a second one is an operand.
            if (options_ended || argument == "-" || argument.empty() || argument[0] != '-') {
                operands.push_back(argument);
            } else if (argument == "--") {
                options_ended = true;
            } else if (argument.starts_with("--")) {
                if (!read_long(argument)) {
                    // error_ is set here: the readers return false only after fail() has stored an
                    // error.
                    return *error_;
                }
            } else if (!read_short(argument)) {
                return *error_;
            }
        }
        // Without operands the command stays none, which check() reports unless help or version
        // was asked for.
        if (!operands.empty()) {
            const auto& table = commands();
            const auto found = std::find_if(table.begin(), table.end(),
                                            [&](const CommandSpelling& c) { return c.name == operands.front(); });
            if (found == table.end()) {
                std::array<std::string_view, 5> names;
                std::transform(table.begin(), table.end(), names.begin(), [](const auto& c) { return c.name; });
                const std::string nearest = nearest_word(operands.front(), names);
                return nearest.empty() ? UsageError{OrvanText::unknown_command, {operands.front()}}
                                       : UsageError{OrvanText::unknown_command_nearest, {operands.front(), nearest}};
            }
            options_.command = found->command;
            options_.files.assign(operands.begin() + 1, operands.end());
        }
        // This comes after the lookup of the command and before check(), so "encrypt --help" needs
        // no key or files while "encryptt --help" is still refused.
        if (options_.help || options_.version) {
            return options_;
        }
        if (const auto fault = check()) {
            return *fault;
        }
        return options_;
    }

private:
    // Stores the error and returns false, so that a caller can report and give up in one return
    // statement.
    bool fail(OrvanText text, std::vector<std::string> values)
    {
        error_ = UsageError{text, std::move(values)};
        return false;
    }

    // The value of an option that takes one: what follows "=" or the short
    // letter, else the next argument.
    std::optional<std::string> value_after(std::optional<std::string> attached, const std::string& spelled)
    {
        // An attached value counts even when it is empty: "--suffix=" gives an empty suffix and
        // does not reach for the next argument.
        if (attached) {
            return attached;
        }
        if (at_ + 1 >= arguments_.size()) {
            fail(OrvanText::option_needs_value, {spelled});
            return std::nullopt;
        }
        // The next argument is taken whatever it looks like, so "-j -1" passes "-1" on as the
        // value and "-k --" makes "--" the key.
        return arguments_[++at_];
    }

    bool read_long(const std::string& argument)
    {
        const std::size_t equals = argument.find('=');
        // In "--key=office.key" the first "=" is at 5, so the name is the 3 characters from 2 on.
        // Further "=" signs belong to the value.
        const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const auto found = std::find_if(OPTIONS.begin(), OPTIONS.end(),
                                        [&](const OptionSpelling& o) { return o.long_name == name; });
        const std::string spelled = "--" + name;
        if (found == OPTIONS.end()) {
            std::array<std::string_view, OPTIONS.size()> names;
            std::transform(OPTIONS.begin(), OPTIONS.end(), names.begin(), [](const auto& o) { return o.long_name; });
            const std::string nearest = nearest_word(name, names);
            return nearest.empty() ? fail(OrvanText::unknown_option, {spelled})
                                   : fail(OrvanText::unknown_option_nearest, {spelled, "--" + nearest});
        }
        std::optional<std::string> attached;
        if (equals != std::string::npos) {
            if (!found->takes_value) {
                return fail(OrvanText::option_takes_no_value, {spelled});
            }
            attached = argument.substr(equals + 1);
        }
        return take(*found, spelled, attached);
    }

    bool read_short(const std::string& argument)
    {
        // Reads joined letters until one takes a value, which claims the rest of the argument:
        // "-fkoffice.key" sets force and then the key "office.key".
        for (std::size_t i = 1; i < argument.size(); ++i) {
            const char letter = argument[i];
            const auto found = std::find_if(OPTIONS.begin(), OPTIONS.end(),
                                            [&](const OptionSpelling& o) { return o.short_name == letter; });
            const std::string spelled{'-', letter};
            if (found == OPTIONS.end()) {
                return fail(OrvanText::unknown_option, {spelled});
            }
            if (found->takes_value) {
                std::optional<std::string> attached;
                // With nothing behind the letter, attached stays unset instead of empty, so that
                // value_after() turns to the next argument.
                if (i + 1 < argument.size()) {
                    attached = argument.substr(i + 1);
                }
                return take(*found, spelled, attached);
            }
            if (!take(*found, spelled, std::nullopt)) {
                return false;
            }
        }
        return true;
    }

    // Stores one option in options_; given again, it overwrites the earlier value. The cases that
    // read *value rely on takes_value being true for that option in OPTIONS, as value is unset
    // otherwise.
    bool take(const OptionSpelling& spelling, const std::string& spelled, std::optional<std::string> attached)
    {
        std::optional<std::string> value;
        if (spelling.takes_value) {
            value = value_after(std::move(attached), spelled);
            if (!value) {
                return false;
            }
        }
        // Every occurrence is recorded as typed, so that a message can name "-l" where the user
        // wrote "-l" and not "--length".
        given_.push_back({spelling.option, spelled});
        switch (spelling.option) {
        case Option::key:
            options_.key = *value;
            break;
        case Option::output:
            options_.output = *value;
            break;
        case Option::output_folder:
            options_.output_folder = *value;
            break;
        case Option::suffix:
            options_.suffix = *value;
            break;
        case Option::authentication_file:
            options_.authentication_file = *value;
            break;
        case Option::length: {
            // The upper bound makes the cast to 32 bits lossless: 4294967295 passes, 4294967296 is
            // refused.
            const auto length = read_count(*value, 2000, UINT32_MAX);
            if (!length) {
                return fail(OrvanText::bad_length, {*value});
            }
            options_.length = static_cast<std::uint32_t>(*length);
            break;
        }
        case Option::jobs: {
            const auto jobs = read_count(*value, 1, ORVAN_MOST_JOBS);
            if (!jobs) {
                return fail(OrvanText::bad_jobs, {*value});
            }
            options_.jobs = static_cast<unsigned>(*jobs);
            break;
        }
        case Option::force:
            options_.force = true;
            break;
        case Option::quiet:
            options_.quiet = true;
            break;
        case Option::json:
            options_.json = true;
            break;
        case Option::help:
            options_.help = true;
            break;
        case Option::version:
            options_.version = true;
            break;
        }
        return true;
    }

    // Returns the first fault it meets, so the order of the tests decides which message appears:
    // an option the command does not allow is reported before a missing key, and a missing key
    // before missing files.
    std::optional<UsageError> check() const
    {
        if (options_.command == OrvanCommand::none) {
            return UsageError{OrvanText::no_command, {}};
        }
        const std::string command(command_name(options_.command));
        const auto& table = commands();
        // The search result is used without a test for the end, so each command that gets here
        // needs an entry in the table.
        const auto& allowed =
            std::find_if(table.begin(), table.end(), [&](const auto& c) { return c.command == options_.command; })
                ->allowed;
        for (const Given& given : given_) {
            if (std::find(allowed.begin(), allowed.end(), given.option) == allowed.end()) {
                return UsageError{OrvanText::option_not_for_command, {given.spelled, command, command}};
            }
        }
        const std::vector<std::string>& files = options_.files;
        // keygen is settled in this block: its single file is the key file to make and its table
        // entry allows no key option, so the rules below would wrongly demand one.
        if (options_.command == OrvanCommand::keygen) {
            if (files.size() != 1) {
                return UsageError{OrvanText::keygen_one_file, {}};
            }
            if (files.front() == "-" && options_.json) {
                return UsageError{OrvanText::json_and_standard_output, {}};
            }
            return std::nullopt;
        }
        if (!options_.key) {
            return UsageError{OrvanText::key_missing, {command, command}};
        }
        if (files.empty()) {
            return UsageError{OrvanText::files_missing, {command, command}};
        }
        // Standard input can be read through only once, so "-" may stand for one file or for the
        // key, but not for both or for two files.
        if (std::count(files.begin(), files.end(), "-") > 1 || (options_.key == "-" && std::count(files.begin(), files.end(), "-") > 0)) {
            return UsageError{OrvanText::standard_input_twice, {}};
        }
        if (options_.output && options_.output_folder) {
            return UsageError{OrvanText::output_and_folder, {}};
        }
        if (options_.output && files.size() > 1) {
            return UsageError{OrvanText::output_single, {}};
        }
        // Tested for all commands left here; those that do not allow the option still hold the
        // default, which passes.
        if (options_.suffix.empty() || options_.suffix.find_first_of("/\\") != std::string::npos) {
            return UsageError{OrvanText::bad_suffix, {options_.suffix}};
        }
        const bool writes_data = options_.command == OrvanCommand::encrypt || options_.command == OrvanCommand::decrypt;
        // An output option decides alone, so "-o out -" does not count as standard output. Without
        // one a single "-" does, but "-" among several files does not.
        const bool to_standard_output =
            options_.output ? *options_.output == "-" : files.size() == 1 && files.front() == "-";
        if (options_.json && writes_data && to_standard_output) {
            return UsageError{OrvanText::json_and_standard_output, {}};
        }
        return std::nullopt;
    }

    std::span<const std::string> arguments_;
    std::size_t at_ = 0;
    OrvanOptions options_;
    std::vector<Given> given_;
    std::optional<UsageError> error_;
};

}  // namespace

std::variant<OrvanOptions, UsageError> parse_orvan_arguments(std::span<const std::string> arguments)
{
    return Parser(arguments).run();
}

// Gives an empty name for none, which has no table entry. The view refers to a string literal and
// stays valid.
std::string_view command_name(OrvanCommand command)
{
    for (const auto& spelling : commands()) {
        if (spelling.command == command) {
            return spelling.name;
        }
    }
    return "";
}

std::string nearest_word(std::string_view word, std::span<const std::string_view> candidates)
{
    std::string_view best;
    // Starting at 3 lets only distances up to 2 win. A distance of exactly 3 can set tied while
    // best is still empty, which changes nothing, and a closer candidate clears it again.
    std::size_t best_distance = 3;
    bool tied = false;
    for (const std::string_view candidate : candidates) {
        const std::size_t distance = edit_distance(word, candidate);
        // Two edits of a word of two letters could make it any other.
        if (distance >= std::max<std::size_t>(word.size(), 2)) {
            continue;
        }
        if (distance < best_distance) {
            best = candidate;
            best_distance = distance;
            tied = false;
        } else if (distance == best_distance) {
            tied = true;
        }
    }
    // Two equally close candidates: neither is the one meant.
    if (tied) {
        best = {};
    }
    // Also tried after a tie. "insp" is three insertions away from "inspect", too far for the
    // distance, but it is the beginning of that candidate alone. If several candidates begin with
    // the word, none is suggested.
    if (best.empty() && word.size() >= 2) {
        const auto begins = [&](std::string_view candidate) { return candidate.starts_with(word); };
        if (std::count_if(candidates.begin(), candidates.end(), begins) == 1) {
            best = *std::find_if(candidates.begin(), candidates.end(), begins);
        }
    }
    return std::string(best);
}
