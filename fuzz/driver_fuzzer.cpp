// The driver from arbitrary arguments and parameter-file bytes to its echo,
// and the orvan program's command line from arbitrary arguments.
//
// Input: byte 0 chooses the edition (bit 0), the number of arguments
// (bits 1 to 4) and the orvan program instead of an edition (bit 5); then
// that many arguments, each ended by a zero byte; the rest is the parameter
// file. An argument "@" stands for the parameter file's path. A line feed
// inside an argument is read as a blank, so that each printed line stays
// one line.
//
// For the orvan program, checked: reading the arguments twice gives the same
// result; a usage error fills every placeholder of its text, in both
// languages, as one line, and names a word that was typed when it is an
// unknown option or command; accepted options hold what their command needs
// (a key file and files, one key file for keygen, one file for -o, standard
// input once), and every file is an argument as typed.
//
// The driver gets a file layer that opens nothing but the parameter file,
// and that only for reading: a working mode that starts fails at its first
// open, so no input can create or change a file. Checked: the status is 0
// (with the usage screen or the version line alone), 11, 12 or 14; every line printed is a text of the edition's catalogue (the
// authentication shown only as asterisks); 14 comes with the parameter-file
// error alone, a missing mode with 11, a refused over-long value with 11 and
// no echo; no file appears or changes.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <fcntl.h>

#include "driver/driver.h"
#include "driver/orvan_options.h"
#include "driver/orvan_report.h"
#include "testing/captured_console.h"
#include "testing/scratch_folder.h"
#include "testing/terminal_testing.h"
#include "fuzz_check.h"
#include "message_lines.h"

namespace {

// The one path the layer below opens. A FileLayer holds plain function
// pointers, so what they allow has to live outside them.
std::string allowed_path;

int open_parameter_file_only(const char* path, int flags, mode_t mode)
{
    if (path == allowed_path && (flags & O_ACCMODE) == O_RDONLY && (flags & (O_CREAT | O_TRUNC)) == 0) {
        return system_file_layer().open(path, flags, mode);
    }
    errno = EACCES;
    return -1;
}


int refuse_openat(int, const char*, int, mode_t)
{
    errno = EACCES;
    return -1;
}

int refuse_renameat(int, const char*, int, const char*, bool)
{
    errno = EACCES;
    return -1;
}

int refuse_unlinkat(int, const char*, int)
{
    errno = EACCES;
    return -1;
}

int refuse_on_descriptor(int)
{
    errno = EACCES;
    return -1;
}

int refuse_fchmod(int, mode_t)
{
    errno = EACCES;
    return -1;
}

int refuse_linkat(int, const char*, int, const char*, int)
{
    errno = EACCES;
    return -1;
}

// The system's reads, writes, seeks, fstat and close; everything else refused.
FileLayer make_parameter_file_only()
{
    FileLayer files = system_file_layer();
    files.open = open_parameter_file_only;
    files.openat = refuse_openat;
    files.renameat = refuse_renameat;
    files.unlinkat = refuse_unlinkat;
    files.fdatasync = refuse_on_descriptor;
    files.fsync = refuse_on_descriptor;
    files.fchmod = refuse_fchmod;
    files.linkat = refuse_linkat;
    files.dup = refuse_on_descriptor;
    return files;
}

const FileLayer parameter_file_only = make_parameter_file_only();

constexpr Message USAGE_SCREEN[] = {
    Message::usage_title,        Message::usage_credit,        Message::usage_start,
    Message::usage_files,        Message::usage_length,        Message::usage_encrypt,
    Message::usage_decrypt,      Message::usage_make,          Message::usage_note_missing,
    Message::usage_note_overrule, Message::usage_note_case,    Message::usage_note_order,
};

std::string usage_screen(Catalogue catalogue)
{
    std::string screen;
    for (const Message line : USAGE_SCREEN) {
        screen += catalogue(line);
        screen += '\n';
    }
    return screen;
}

std::size_t placeholders(const char* text)
{
    std::size_t count = 0;
    for (const char* at = std::strstr(text, "%s"); at != nullptr; at = std::strstr(at + 2, "%s")) {
        ++count;
    }
    return count;
}

bool typed(const std::vector<std::string>& arguments, const std::string& word)
{
    return std::any_of(arguments.begin(), arguments.end(),
                       [&](const std::string& argument) { return argument.rfind(word, 0) == 0 ||
                                                                 argument.find(word.substr(1)) != std::string::npos; });
}

bool same(const std::variant<OrvanOptions, UsageError>& a, const std::variant<OrvanOptions, UsageError>& b)
{
    if (a.index() != b.index()) {
        return false;
    }
    if (const auto* error = std::get_if<UsageError>(&a)) {
        return error->text == std::get<UsageError>(b).text && error->values == std::get<UsageError>(b).values;
    }
    const OrvanOptions& x = std::get<OrvanOptions>(a);
    const OrvanOptions& y = std::get<OrvanOptions>(b);
    return x.command == y.command && x.key == y.key && x.output == y.output && x.files == y.files &&
           x.length == y.length && x.jobs == y.jobs && x.force == y.force && x.json == y.json;
}

void check_orvan_arguments(const std::vector<std::string>& arguments)
{
    const std::span<const std::string> given(arguments.data() + 1, arguments.size() - 1);
    const auto result = parse_orvan_arguments(given);
    FUZZ_CHECK(same(result, parse_orvan_arguments(given)));
    if (const auto* error = std::get_if<UsageError>(&result)) {
        for (const OrvanCatalogue catalogue : {orvan_english_text, orvan_german_text}) {
            FUZZ_CHECK(placeholders(catalogue(error->text)) == error->values.size());
            const std::string line = filled(catalogue(error->text), error->values);
            FUZZ_CHECK(line.find('\n') == std::string::npos);
        }
        if (error->text == OrvanText::unknown_option || error->text == OrvanText::unknown_option_nearest ||
            error->text == OrvanText::unknown_command || error->text == OrvanText::unknown_command_nearest) {
            FUZZ_CHECK(typed(std::vector<std::string>(given.begin(), given.end()), error->values.front()));
        }
        return;
    }
    const OrvanOptions& options = std::get<OrvanOptions>(result);
    for (const std::string& file : options.files) {
        FUZZ_CHECK(std::find(given.begin(), given.end(), file) != given.end());
    }
    if (options.help || options.version) {
        return;
    }
    FUZZ_CHECK(options.command != OrvanCommand::none);
    if (options.command == OrvanCommand::keygen) {
        FUZZ_CHECK(options.files.size() == 1 && options.length >= 2000);
        return;
    }
    FUZZ_CHECK(options.key.has_value() && !options.files.empty());
    FUZZ_CHECK(!options.output || options.files.size() == 1);
    FUZZ_CHECK(std::count(options.files.begin(), options.files.end(), "-") <= 1);
    FUZZ_CHECK(!options.jobs || (*options.jobs >= 1 && *options.jobs <= ORVAN_MOST_JOBS));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ScratchFolder scratch;
    static const std::string work = scratch.subfolder("work");
    const std::string parameter_path = work + "/p";
    allowed_path = parameter_path;

    std::size_t at = 0;
    const std::uint8_t control = size > 0 ? data[at++] : 0;
    const Catalogue catalogue = (control & 1) != 0 ? german_text : english_text;
    const unsigned wanted_arguments = (control >> 1) & 0x0F;

    std::vector<std::string> arguments{"orvan"};
    while (arguments.size() <= wanted_arguments && at < size) {
        const auto* begin = reinterpret_cast<const char*>(data + at);
        const auto* zero = static_cast<const char*>(std::memchr(begin, '\0', size - at));
        std::string argument(begin, zero != nullptr ? zero : begin + (size - at));
        at += argument.size() + (zero != nullptr ? 1 : 0);
        for (char& c : argument) {
            c = c == '\n' ? ' ' : c;
        }
        arguments.push_back(argument == "@" ? parameter_path : argument);
    }
    if ((control & 0x20) != 0) {
        check_orvan_arguments(arguments);
        return 0;
    }
    const std::span<const std::uint8_t> parameter_bytes(data + at, size - at);
    write_whole_file(parameter_path, {parameter_bytes.begin(), parameter_bytes.end()});

    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }

    const CapturedConsole output(catalogue);
    const int status = run_driver(argv, output.console(), parameter_file_only, no_terminal, no_terminal);
    const std::string printed = output.text();

    FUZZ_CHECK(status == 0 || status == 11 || status == 12 || status == 14);
    if (status == 0) {
        // --help or --version, and nothing else.
        const std::string version_text = catalogue(Message::version_line);
        const std::string edition = version_text.substr(0, version_text.find('%'));
        FUZZ_CHECK(printed == usage_screen(catalogue) ||
                   (printed.rfind(edition, 0) == 0 && printed.find('\n') == printed.size() - 1));
    } else if (arguments.size() == 1) {
        FUZZ_CHECK(status == 11);
        FUZZ_CHECK(printed == usage_screen(catalogue));
    } else {
        const auto messages = messages_of(printed, catalogue);
        FUZZ_CHECK(messages.has_value());
        FUZZ_CHECK(!messages->empty());
        const bool parameter_error = messages->front() == Message::parameter_file_not_opened;
        FUZZ_CHECK(parameter_error == (status == 14));
        FUZZ_CHECK(!parameter_error || messages->size() == 1);
        if (messages->front() == Message::mode_missing) {
            FUZZ_CHECK(status == 11 && messages->size() == 1);
        }
        if (messages->front() == Message::value_too_long) {
            // A refused value stops the run before the echo.
            FUZZ_CHECK(status == 11);
            FUZZ_CHECK(std::all_of(messages->begin(), messages->end(),
                                   [](Message m) { return m == Message::value_too_long; }));
        }
    }

    FUZZ_CHECK(names_in(work) == std::set<std::string>{"p"});
    FUZZ_CHECK(scratch.names() == std::set<std::string>{"work"});
    const std::vector<std::uint8_t> parameter_after = read_whole_file(parameter_path);
    FUZZ_CHECK(std::equal(parameter_after.begin(), parameter_after.end(), parameter_bytes.begin(),
                          parameter_bytes.end()));
    return 0;
}
