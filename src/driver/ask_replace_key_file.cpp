/*
 * Finds out first whether making a key file would destroy anything, and only then puts a question.
 * The path is opened for reading, and whatever is no regular file, or is the parameter file
 * itself, passes without one. Otherwise the edition's prompt is filled in with the path and the
 * first non-blank character typed decides. A missing terminal counts as consent, a failed answer
 * as refusal.
 */
#include "driver/ask_replace_key_file.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <string>

bool key_file_may_be_replaced(const char* key_path, AskShown ask, const Console& console,
                              const FileLayer& files, const std::optional<FileIdentity>& parameter_file)
{
    // A device or a FIFO is written in place and loses nothing; what cannot
    // be opened to be read is no key file anyone decrypts with.
    const Result<InputFile> existing = InputFile::open(files, key_path, InputFile::Accept::by_position);
    if (!existing || !existing->regular_size() || existing->identity() == parameter_file) {
        return true;
    }
    const char* form = console.catalogue(Message::prompt_replace_key_file);
    // Without a buffer snprintf only measures: it returns the length of the finished prompt, or a
    // negative number on failure, which becomes an empty prompt below.
    const int length = std::snprintf(nullptr, 0, form, key_path);
    std::string prompt(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    std::snprintf(prompt.data(), prompt.size() + 1, form, key_path);

    std::array<char, 256> answer{};
    const HiddenLine line = ask(prompt.c_str(), answer);
    if (line.outcome == TerminalAnswer::no_terminal) {
        return true;
    }
    if (line.outcome != TerminalAnswer::answered) {
        return false;
    }
    const std::string typed(answer.data(), line.length);
    const std::size_t first = typed.find_first_not_of(" \t\r");
    const char yes = console.catalogue(Message::answer_yes)[0];
    // An answer of nothing but blanks has no first character and counts as no. "  Yes" has its
    // first at 2, and 'Y' is lowered to 'y' before the comparison.
    return first != std::string::npos &&
           std::tolower(static_cast<unsigned char>(typed[first])) == static_cast<unsigned char>(yes);
}
