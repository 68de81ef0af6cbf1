/*
 * Runs the whole driver inside the test process and compares its console text and exit status with
 * what each case expects. Tables of cases hold arguments, parameter file contents and typed
 * answers; `run` turns them into the memory the driver scans and captures the output. Most tests
 * go through a file layer that opens nothing but the parameter file, so a working mode starts and
 * then fails without touching the disk. Others note opens and wipes, or use the real files, to
 * check the order of events and the replacing of a key file. The scripted terminal, the open
 * counter and the event list are shared state, which a test sets afresh before it relies on it.
 */
#include "driver/driver.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "driver/parameter_text.h"
#include "driver/run_parameters.h"
#include "system/secret_memory.h"

#include "testing/file_layer_testing.h"
#include "testing/terminal_testing.h"
#include "orvan_version.h"

namespace {

// In arguments, file contents and expected output, this stands for the path
// of the case's parameter file.
const std::string PARAMETER_FILE = "@P";

// One run of the driver. `output` is the entire console text unless it contains an echo; then it
// is only the beginning, because the working mode prints its own lines after the echo.
struct RunCase {
    std::string name;
    std::vector<std::string> arguments;  // after the program's own name
    std::optional<std::string> parameter_file;  // the file's bytes; nothing: no file is made
    std::string output;
    int status;
};

// Found by GoogleTest when it prints a case, so that a failure shows the name and not the bytes of
// the struct.
void PrintTo(const RunCase& tried, std::ostream* out) { *out << tried.name; }

// The path is left as `@P` here and replaced by the test. The words "Parameter file: " also matter
// as the sign by which PrintsAndEndsAsExpected knows that a case expects an echo.
std::string encrypt_echo(const std::string& crypted, const std::string& plain, const std::string& key)
{
    return "Crypted file: " + crypted + "\nPlain file: " + plain + "\nKey file: " + key +
           "\nParameter file: @P\n";
}

// The English edition shares the encrypt echo's texts.
std::string decrypt_echo(const std::string& crypted, const std::string& plain, const std::string& key)
{
    return encrypt_echo(crypted, plain, key);
}

// Takes the length of the authentication, not its text, as the echo shows one star per character:
// "two words" gives nine. `length` is the number as printed after reading, so an entry of
// 0000000000000001234 is expected as "1234".
std::string make_echo(std::size_t authentication_length, const std::string& key, const std::string& length)
{
    return "Parameter file: @P\nAuthentication: " + std::string(authentication_length, '*') +
           "\nMode: 3\nKey file: " + key + "\nLength: " + length + "\n";
}

// `limit` is the longest value that still fits. For -a that is 255, one less than the 256
// characters of its field, which has to hold the terminating zero too.
std::string too_long(const std::string& switch_name, int limit)
{
    return "Error: The value of " + switch_name + " is too long (at most " + std::to_string(limit) +
           " characters)!\n";
}

const std::string NO_PARAMETER_FILE = "Error: The parameter file could not be openend!\n";
const std::string MODE_MISSING = "The mode is missing (-e|-d|-m) !\n";
// The two pieces are joined by the compiler, which needs ORVAN_VERSION_TEXT to be a string
// literal.
const std::string VERSION_LINE = "orvan-en " ORVAN_VERSION_TEXT "\n";

// `text` (ASCII) as UTF-16 little endian with its byte-order mark.
std::string utf16le_file(const std::string& text)
{
    // "-d" becomes FF FE 2D 00 64 00: the mark, then each character followed by a zero as its high
    // byte. This works only for ASCII, where the high byte is zero.
    std::string bytes = "\xFF\xFE";
    for (const char c : text) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// Two opposite rules run through these cases. On the command line the last switch of a kind wins,
// while the parameter file only fills what is still open, so its first usable entry wins and never
// beats the command line. An empty text or a length of 0 counts as still open. The status tells
// the runs apart: 12 when a mode was started, 11 for an argument or value that was refused or a
// mode that is missing, 14 without a readable parameter file, 0 for --help and --version. An
// unrecognised argument gives 11 even though the mode runs, unless the file supplied the mode.
std::vector<RunCase> run_cases()
{
    using namespace std::string_literals;
    const std::string P = PARAMETER_FILE;
    // Each pair stands on both sides of a limit: 4095 characters and 255 characters just fit their
    // fields, one more is refused.
    const std::string path4095(4095, 'p'), path4096(4096, 'p');
    const std::string text255(255, 'a'), text256(256, 'a');
    // File contents with a zero byte are written as `s` literals, which know their length. Made
    // from a plain literal, "-k ab\0cd\n" would end at the zero and the file would hold only "-k
    // ab". The two cases at the size limit differ by one byte: "-e\n" is three bytes, so filling
    // up with PARAMETER_FILE_MOST_BYTES - 3 line feeds gives exactly the most allowed, and with -
    // 2 one byte more, which counts as no parameter file.
    return {
        // The command line.
        {"LastModeSwitchWins", {"-e", "-d", "-p", P}, "", decrypt_echo("", "", ""), 12},
        {"LastValueSwitchWins", {"-e", "-k", "one", "-k", "two", "-p", P}, "", encrypt_echo("", "", "two"), 12},
        {"OnlyTheSecondCharacterSelects", {"/e", "-kfoo", "key", "-p", P}, "", encrypt_echo("", "", "key"), 12},
        // A word meant as a value is no switch, whatever its second letter.
        {"StrayWordIsNoSwitch", {"-d", "letter.crypt", "-p", P}, "", decrypt_echo("", "", ""), 11},
        {"WordOfAnotherFirstCharacterIsNoSwitch", {"xk", "key", "-e", "-p", P}, "", encrypt_echo("", "", ""), 11},
        {"ModeSwitchWithTrailingLetters", {"-encrypt", "-p", P}, "", encrypt_echo("", "", ""), 12},
        {"ValueSwitchTakesADashedArgument", {"-d", "-p", P, "-k", "-e"}, "", decrypt_echo("", "", "-e"), 12},
        {"ValueSwitchLastKeepsTheField", {"-e", "-k", "key", "-p", P, "-k"}, "", encrypt_echo("", "", "key"), 12},
        {"ValueSwitchLastLeavesTheStatus", {"-x", "-p", P, "-c"}, "-e\n", encrypt_echo("", "", ""), 12},
        {"EveryValueSwitchFillsItsField",
         {"-e", "-c", "crypted", "-f", "plain", "-k", "key", "-p", P},
         "",
         encrypt_echo("crypted", "plain", "key"),
         12},
        {"MakeEchoMasksTheAuthentication",
         {"-m", "-a", "two words", "-k", "key", "-l", "3000", "-p", P},
         "",
         make_echo(9, "key", "3000"),
         12},
        {"MakeEchoOfNothingGiven", {"-m", "-p", P}, "", make_echo(0, "", "0"), 12},
        // Where paths start with '/', "/media/..." is a path; on Windows it is
        // the switch -m, as it always was.
        ON_WINDOWS ? RunCase{"LongSlashWord", {"-d", "/media/usb/letter.crypt", "-p", P}, "", make_echo(0, "", "0"), 12}
                   : RunCase{"LongSlashWord", {"-d", "/media/usb/letter.crypt", "-p", P}, "", decrypt_echo("", "", ""), 11},

        // Unrecognised arguments and the status.
        {"UnrecognisedWithModeOnCommandLine", {"-x", "-e", "-p", P}, "", encrypt_echo("", "", ""), 11},
        {"UnrecognisedWithModeFromFile", {"-x", "-p", P}, "-e\n", encrypt_echo("", "", ""), 12},
        {"FileModeEntryWithoutEffectKeepsEleven", {"-x", "-e", "-p", P}, "-d\n", encrypt_echo("", "", ""), 11},
        {"UnrecognisedUpperCaseSwitch", {"-E", "-p", P}, "", MODE_MISSING, 11},
        {"UnrecognisedUpperCaseSlashSwitch", {"/E", "-p", P}, "", MODE_MISSING, 11},
        {"ShortArgumentsAreUnrecognised", {"e", "", "-p", P}, "-d\n", decrypt_echo("", "", ""), 12},
        {"ArgumentAfterUnrecognisedIsExamined", {"-xk", "-e", "-p", P}, "", encrypt_echo("", "", ""), 11},

        // --help and --version.
        {"VersionOpensNothing", {"-x", "--version", "-p", "/nonexistent-folder/p"}, std::nullopt, VERSION_LINE, 0},
        {"VersionAfterAModeAndValues", {"-e", "-k", "key", "--version"}, std::nullopt, VERSION_LINE, 0},
        {"FirstRequestWins", {"--version", "--help", "-p", P}, "-e\n", VERSION_LINE, 0},
        {"OnlyTheExactSpellingAsks", {"-e", "--versions", "-help", "-p", P}, "", encrypt_echo("", "", ""), 11},
        {"RequestTakenAsAValueIsAValue", {"-e", "-k", "--version", "-p", P}, "", encrypt_echo("", "", "--version"), 12},
        {"SlashQuestionMarkTakenAsAValueIsAValue", {"-e", "-k", "/?", "-p", P}, "", encrypt_echo("", "", "/?"), 12},

        // The parameter file: presence.
        {"NoParameterFileSwitch", {"-e", "-k", "key", "-c", "c", "-f", "f"}, std::nullopt, NO_PARAMETER_FILE, 14},
        {"NoParameterFileBeatsUnrecognised", {"-x", "-e"}, std::nullopt, NO_PARAMETER_FILE, 14},
        {"EmptyParameterFileSwitch", {"-e", "-p", ""}, std::nullopt, NO_PARAMETER_FILE, 14},
        {"MissingParameterFile", {"-e", "-p", "/nonexistent-folder/p"}, std::nullopt, NO_PARAMETER_FILE, 14},
        {"FolderAsParameterFile", {"-e", "-p", "/"}, std::nullopt, NO_PARAMETER_FILE, 14},
        {"EmptyParameterFile", {"-d", "-c", "c", "-k", "k", "-p", P}, "", decrypt_echo("c", "", "k"), 12},
        {"NoModeAnywhere", {"-k", "key", "-p", P}, "-k other\n", MODE_MISSING, 11},

        // The parameter file: which value wins.
        {"FirstFileEntryWins", {"-p", P}, "-e\n-d\n-k first\n-k second\n", encrypt_echo("", "", "first"), 12},
        {"CommandLineBeatsFile",
         {"-e", "-k", "cmd", "-p", P},
         "-k file\n-f plain\n-d\n",
         encrypt_echo("", "plain", "cmd"),
         12},
        {"EmptyCommandLineValueIsNotGiven", {"-e", "-k", "", "-p", P}, "-k file\n", encrypt_echo("", "", "file"), 12},
        {"EmptyEntryLeavesTheFieldOpen", {"-e", "-p", P}, "-k\n-k \n-k real\n", encrypt_echo("", "", "real"), 12},
        {"LengthZeroOnCommandLineTakesTheFile", {"-m", "-l", "0", "-p", P}, "-l 5000\n", make_echo(0, "", "5000"), 12},
        {"LengthWithoutDigitsTakesTheFile", {"-m", "-l", "abc", "-p", P}, "-l 3000\n", make_echo(0, "", "3000"), 12},
        {"LengthEntryOfZeroLeavesItOpen", {"-m", "-p", P}, "-l\n-l 0\n-l x\n-l 2500\n-l 9\n", make_echo(0, "", "2500"), 12},
        {"AuthenticationFromFile", {"-m", "-p", P}, "-a  secret \n-a other\n", make_echo(8, "", "0"), 12},
        {"FileNamesNoOtherParameterFile", {"-e", "-p", P}, "-p /nonexistent\n-k key\n", encrypt_echo("", "", "key"), 12},

        // The parameter file: how lines are read.
        {"RemLineSetsEncrypt", {"-p", P}, "rem a comment\n-d\n", encrypt_echo("", "", ""), 12},
        {"ValueKeepsItsLeadingBlank", {"-e", "-p", P}, "-k  name\n", encrypt_echo("", "", " name"), 12},
        {"ValueFromTheFourthCharacter", {"-e", "-p", P}, "xk=name \"q\"\n", encrypt_echo("", "", "name \"q\""), 12},
        {"IgnoredLines",
         {"-e", "-p", P},
         "\n-\n-k\n -k x\n-K upper\n-1 digit\n-z letter\n-k key\n",
         encrypt_echo("", "", "key"),
         12},
        {"LineEndsAreReadAlike",
         {"-p", P},
         "-e\r\n-k key\r\n-c crypted\n-f plain",
         encrypt_echo("crypted", "plain", "key"),
         12},
        {"LineEndsAtTheFirstCarriageReturn", {"-e", "-p", P}, "-k ab\rcd\n", encrypt_echo("", "", "ab"), 12},
        {"CtrlZLineIgnored", {"-e", "-p", P}, "-k na\x1Ame\n-k real\n", encrypt_echo("", "", "real"), 12},
        {"CtrlZAfterTheLineEndBelongsToTheNextLine", {"-e", "-p", P}, "-k key\n\x1A-k x\n", encrypt_echo("", "", "key"), 12},
        {"EntryFollowedDirectlyByCtrlZ", {"-e", "-p", P}, "-c crypted\n-k key\x1A", encrypt_echo("crypted", "", ""), 12},
        {"CtrlZAfterAZeroByte", {"-e", "-p", P}, "-k ab\0\x1A\n-k real\n"s, encrypt_echo("", "", "real"), 12},
        // A zero byte in a value would cut it where the file goes on.
        {"ZeroByteInAValueRefusesIt", {"-e", "-p", P}, "-k ab\0cd\n-k other\n"s, too_long("-k", 4095), 11},
        {"ZeroByteAtTheEndOfAValueRefusesIt", {"-e", "-p", P}, "-c out.crypt\0\n"s, too_long("-c", 4095), 11},
        {"ZeroByteInALengthRefusesIt", {"-m", "-p", P}, "-l 5000\0\n"s, too_long("-l", 19), 11},
        {"ZeroFirstByteDoesNotEndTheLine", {"-c", "none", "-p", P}, "\0d\n"s, decrypt_echo("none", "", ""), 12},
        {"ZeroThirdByteDoesNotEndTheLine", {"-d", "-c", "none", "-p", P}, "-k\0x\n"s, decrypt_echo("none", "", "x"), 12},
        {"ZeroSelectorSelectsNothing", {"-c", "none", "-p", P}, "-\0d\n\0\0e\n"s, MODE_MISSING, 11},
        {"ZeroAfterTheFourthByteRefusesTheValue", {"-e", "-p", P}, "\0k\0a\0b\n-k other\n"s, too_long("-k", 4095), 11},
        {"CtrlZModeLineIgnored", {"-p", P}, "-e\x1A\n-d\n", decrypt_echo("", "", ""), 12},
        // A line longer than one read: a value on it is refused, never cut,
        // and its rest is never an entry of its own.
        {"ValueOnALineLongerThanOneRead",
         {"-e", "-p", P},
         "-f " + std::string(4096, 'a') + "-k " + std::string(43, 't') + "\n",
         too_long("-f", 4095),
         11},
        {"AuthenticationPastItsLine", {"-m", "-p", P}, "-a " + std::string(257, 'a') + "\n", too_long("-a", 255), 11},
        {"LengthPastItsLine", {"-m", "-p", P}, "-l 5000" + std::string(4095, '\0') + "\n"s, too_long("-l", 19), 11},
        {"CutEntryThatFillsNothingIsHarmless",
         {"-e", "-c", "c", "-p", P},
         "-c " + std::string(4200, 'c') + "\n-k key\n",
         encrypt_echo("c", "", "key"),
         12},
        {"RestOfALongIgnoredLineIsNoEntry",
         {"-e", "-p", P},
         "# " + std::string(4097, 'x') + "Xk stolen.key\n-k key\n",
         encrypt_echo("", "", "key"),
         12},
        {"LongModeLineCountsByItsFirstRead",
         {"-p", P},
         "-e" + std::string(4097, 's') + "Xk stolen.key\n-k key\n",
         encrypt_echo("", "", "key"),
         12},
        {"LongestPathEntryAndItsLineFeed",
         {"-e", "-p", P},
         "-c " + path4095 + "\n-k key\n",
         encrypt_echo(path4095, "", "key"),
         12},
        {"LongestPathEntryAndItsCrLf",
         {"-e", "-p", P},
         "-c " + path4095 + "\r\n-k key\n",
         encrypt_echo(path4095, "", "key"),
         12},
        {"LastLineOfTheLongestPathWithoutLineEnd",
         {"-e", "-k", "key", "-p", P},
         "-c " + path4095,
         encrypt_echo(path4095, "", "key"),
         12},
        {"LongLineValueTooLong", {"-e", "-p", P}, "-k " + path4096 + "\n", too_long("-k", 4095), 11},

        // Files from other editors.
        {"Utf8MarkKeepsTheFirstEntry", {"-p", P}, "\xEF\xBB\xBF-e\r\n-k key\r\n", encrypt_echo("", "", "key"), 12},
        {"Utf16FileGivesItsEntries", {"-p", P}, utf16le_file("-d\r\n-c crypted\r\n-k key\r\n"), decrypt_echo("crypted", "", "key"), 12},
        {"Utf16LineLongerThanOneReadIsRefused", {"-p", P}, utf16le_file("-d\r\n-k " + path4096 + "x\r\n"), too_long("-k", 4095), 11},

        // Values too long for their field.
        {"LongestValuesFit",
         {"-e", "-k", path4095, "-c", path4095, "-f", path4095, "-p", P},
         "",
         encrypt_echo(path4095, path4095, path4095),
         12},
        {"LongestAuthenticationFits", {"-m", "-a", text255, "-p", P}, "", make_echo(255, "", "0"), 12},
        {"KeyFileTooLong", {"-e", "-k", path4096, "-p", P}, "", too_long("-k", 4095), 11},
        {"CryptedFileTooLong", {"-e", "-c", path4096, "-p", P}, "", too_long("-c", 4095), 11},
        {"PlainFileTooLong", {"-d", "-f", path4096, "-p", P}, "", too_long("-f", 4095), 11},
        {"AuthenticationTooLong", {"-m", "-a", text256, "-p", P}, "", too_long("-a", 255), 11},
        {"TooLongEvenWhenTheFileHasAValue", {"-e", "-k", path4096, "-p", P}, "-k short\n", too_long("-k", 4095), 11},
        {"TooLongOverrulesTheFilesMode", {"-x", "-k", path4096, "-p", P}, "-e\n", too_long("-k", 4095), 11},
        {"TooLongWithoutMode", {"-k", path4096, "-p", P}, "", too_long("-k", 4095), 11},
        {"TooLongThenFittingSwitchWins", {"-e", "-k", path4096, "-k", "key", "-p", P}, "", encrypt_echo("", "", "key"), 12},
        {"FittingThenTooLongSwitchIsRefused", {"-e", "-k", "key", "-k", path4096, "-p", P}, "", too_long("-k", 4095), 11},
        {"EveryTooLongValueIsNamed",
         {"-e", "-a", text256, "-f", path4096, "-k", path4096, "-p", P},
         "",
         too_long("-k", 4095) + too_long("-f", 4095) + too_long("-a", 255),
         11},
        {"KeyFileEntryTooLong", {"-e", "-p", P}, "-k " + path4096 + "\n-k short\n", too_long("-k", 4095), 11},
        {"TooLongEntryThatFillsNothingIsHarmless", {"-e", "-k", "key", "-p", P}, "-k " + path4096 + "\n", encrypt_echo("", "", "key"), 12},
        {"LengthEntryOf19Fits", {"-m", "-p", P}, "-l 0000000000000001234\n", make_echo(0, "", "1234"), 12},
        {"LengthEntryTooLong", {"-m", "-p", P}, "-l 00000000000000001234\n", too_long("-l", 19), 11},
        {"LengthEntryTooLongAfterALength", {"-m", "-l", "7", "-p", P}, "-l 00000000000000001234\n", make_echo(0, "", "7"), 12},
        // The command line's -l takes as many characters as the l entry.
        {"LengthSwitchOf19Fits", {"-m", "-l", "0000000000000001234", "-p", P}, "", make_echo(0, "", "1234"), 12},
        {"LengthSwitchTooLong", {"-m", "-l", "12345678901234567890", "-p", P}, "", too_long("-l", 19), 11},
        {"LengthSwitchTooLongThenFitting", {"-m", "-l", "12345678901234567890", "-l", "7", "-p", P}, "", make_echo(0, "", "7"), 12},
        {"LengthSwitchTooLongBeatsTheFile", {"-m", "-l", "00000000000000000001234", "-p", P}, "-l 5000\n", too_long("-l", 19), 11},
        // A parameter file is read up to 1 MiB: one that goes on is none.
        {"ParameterFileOfTheMostBytes", {"-p", P}, "-e\n" + std::string(PARAMETER_FILE_MOST_BYTES - 3, '\n'), encrypt_echo("", "", ""), 12},
        {"ParameterFilePastTheMostBytes", {"-p", P}, "-e\n" + std::string(PARAMETER_FILE_MOST_BYTES - 2, '\n'), NO_PARAMETER_FILE, 14},
        {"ParameterFileLineWithoutEnd", {"-e", "-p", P}, std::string(PARAMETER_FILE_MOST_BYTES + 1, '\0'), NO_PARAMETER_FILE, 14},
        {"ParameterFileNameTooLong", {"-e", "-p", "/" + path4095}, std::nullopt, too_long("-p", 4095), 11},
        {"ParameterFileNameTooLongNamesTheOthers", {"-e", "-c", path4096, "-p", "/" + path4095}, std::nullopt, too_long("-p", 4095) + too_long("-c", 4095), 11},
        {"TooLongButNoParameterFile", {"-e", "-k", path4096}, std::nullopt, NO_PARAMETER_FILE, 14},
    };
}

// `from` must not be empty, or the search would find a match at every position.
void replace_all(std::string& text, const std::string& from, const std::string& to)
{
    // Goes on behind the inserted text, so a `to` that itself contains `from` is not replaced
    // again and the loop ends.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// driver.h has a DriverRun of its own. Inside this namespace the plain name means this one, which
// carries the console text in place of the mode's outcome.
struct DriverRun {
    std::string output;
    int status;
};

// Opens only the cases' parameter files, so that a working mode the driver
// starts finds none of its files and writes nothing.
int open_parameter_file_only(const char* path, int flags, mode_t mode)
{
    // Goes by the end of the path, since the scratch folder differs from run to run. Tests that
    // use this layer must therefore call their parameter file run.par. The separator is part of
    // the comparison, in both its forms, so a name that merely ends in the same letters is not let
    // through.
    const std::string_view name(path);
    if (!name.ends_with("/run.par") && !name.ends_with("\\run.par")) {
        // Reports a missing file the way the system's open does, with -1 and the reason in errno.
        errno = ENOENT;
        return -1;
    }
    return system_file_layer().open(path, flags, mode);
}

// Nothing is opened in a folder: an output is made in the folder it names.
int open_nothing_in_a_folder(int, const char*, int, mode_t)
{
    errno = ENOENT;
    return -1;
}

FileLayer parameter_file_only()
{
    // Starts from the system's calls and exchanges only the two that open files, so reading and
    // closing the parameter file work as usual.
    FileLayer files = system_file_layer();
    files.open = open_parameter_file_only;
    files.openat = open_nothing_in_a_folder;
    return files;
}

// The default layer of `run`. Tests that need a key file to be really written pass
// system_file_layer() instead.
const FileLayer PARAMETER_FILE_ONLY = parameter_file_only();

// Takes the arguments by value because the driver blanks an authentication in place; the caller's
// strings stay as they were and can be used again after the run.
DriverRun run(std::vector<std::string> arguments, Catalogue catalogue = english_text,
              const FileLayer& files = PARAMETER_FILE_ONLY, AskHidden ask = no_terminal,
              AskShown confirm = no_terminal)
{
    CapturedConsole captured(catalogue);
    std::string own_name = "orvan";
    // The driver expects the program's own name first and scans from the second entry on.
    std::vector<char*> args{own_name.data()};
    for (std::string& argument : arguments) {
        args.push_back(argument.data());
    }
    // Just past the arguments lies a value that a scan reading too far
    // would take.
    std::string beyond = "beyond the arguments";
    args.push_back(beyond.data());
    // The span stops one short of the vector. For {"-e", "-k"} the vector holds four pointers and
    // the span three, so a scan that looked for the value of the last `-k` without checking the
    // end would find "beyond the arguments" and print it as the key file.
    const int status =
        run_driver(std::span(args.data(), args.size() - 1), captured.console(), files, ask, confirm);
    return {captured.text(), status};
}

// GoogleTest makes a new fixture for every case, and with it a new folder, so no case sees the
// parameter file of another.
class DriverRunTest : public ::testing::TestWithParam<RunCase> {
protected:
    ScratchFolder folder;
};

TEST_P(DriverRunTest, PrintsAndEndsAsExpected)
{
    const RunCase& tried = GetParam();
    const std::string path = folder / "run.par";
    // An empty string still makes a file, one of zero bytes; only a case without any content
    // leaves the path unused and expects status 14 or a run that ends before the file is opened.
    if (tried.parameter_file) {
        write_whole_file(path, std::vector<std::uint8_t>(tried.parameter_file->begin(), tried.parameter_file->end()));
    }
    // The case is shared and const, so the path goes into copies of its arguments and of its
    // expected text.
    std::vector<std::string> arguments = tried.arguments;
    for (std::string& argument : arguments) {
        replace_all(argument, PARAMETER_FILE, path);
    }
    std::string expected = tried.output;
    replace_all(expected, PARAMETER_FILE, path);

    const DriverRun result = run(arguments);
    EXPECT_EQ(result.status, tried.status);
    // Both echoes contain these words with the capital and the colon; the error about the
    // parameter file does not. Without an echo no working mode has run, and the text must match to
    // the last byte.
    if (expected.find("Parameter file: ") == std::string::npos) {
        EXPECT_EQ(result.output, expected);
        return;
    }
    // After the echo the working mode speaks; what it says is its own.
    EXPECT_EQ(result.output.substr(0, expected.size()), expected);
    // More text than the echo means that the mode was started and reported something. A driver
    // that stopped after the echo would pass the comparison above and fail here.
    EXPECT_GT(result.output.size(), expected.size()) << "no working mode ran after the echo";
}

INSTANTIATE_TEST_SUITE_P(Cases, DriverRunTest, ::testing::ValuesIn(run_cases()),
                         [](const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; });

// The counting lambda captures nothing, so the count lives outside it. A test that reads it sets
// it to zero first.
int opens = 0;

// The system's calls, each open counted in `opens`.
FileLayer counting_opens()
{
    FileLayer counting = system_file_layer();
    // Counted before the system is asked, so an open that fails counts as well.
    counting.open = [](const char* path, int flags, mode_t mode) {
        ++opens;
        return system_file_layer().open(path, flags, mode);
    };
    return counting;
}

TEST(DriverTest, NoArgumentsShowTheUsageScreenAndOpenNothing)
{
    opens = 0;
    const FileLayer counting = counting_opens();
    const DriverRun result = run({}, english_text, counting);
    EXPECT_EQ(result.status, 11);
    // rfind with position 0 can only match at the very beginning, so this asks whether the text
    // starts with the line.
    EXPECT_EQ(result.output.rfind("\nEncryption and decryption of files", 0), 0U);
    // The counterpart for the end: from the last occurrence to the end of the output there are
    // exactly as many characters as the sentence has, so nothing follows it.
    EXPECT_EQ(result.output.size() - result.output.rfind("\nThe sequence of the parameters is free.\n"),
              std::string("\nThe sequence of the parameters is free.\n").size());
    EXPECT_EQ(opens, 0);
}

// "/?" is the Windows way of asking for it.
TEST(DriverTest, HelpShowsTheUsageScreenInEachEditionAndOpensNothing)
{
    opens = 0;
    const FileLayer counting = counting_opens();
    for (const std::string request : {"--help", "/?"}) {
        for (const Catalogue catalogue : {english_text, german_text}) {
            // `--version` comes after the request for help, so this also checks that the first
            // request wins. The mode, the secret and the parameter file, which was never made,
            // must have no effect.
            const DriverRun help = run({"-e", "-a", "secret", request, "--version", "-p", "run.par"}, catalogue, counting);
            EXPECT_EQ(help.status, 0) << request;
            // The screen is the one shown without arguments, in the same edition; only the status
            // differs, 0 here and 11 there.
            EXPECT_EQ(help.output, run({}, catalogue).output) << request;
        }
    }
    EXPECT_EQ(opens, 0);
}

TEST(DriverTest, NoArgumentsAtAllShowTheUsageScreen)
{
    CapturedConsole captured;
    // The span is wholly empty, without even the program's name, where `run` always passes at
    // least that. The driver has to catch this case before it drops the first entry to get at the
    // arguments.
    EXPECT_EQ(run_driver({}, captured.console(), system_file_layer(), no_terminal), 11);
    EXPECT_EQ(captured.text().rfind("\nEncryption and decryption of files", 0), 0U);
}

// The German edition's own texts for the crypted file before encryption and
// before decryption, and for the key file before making one.
TEST(DriverTest, GermanEchoesKeepTheirOwnTexts)
{
    ScratchFolder folder;
    const std::string path = folder / "run.par";
    write_whole_file(path, {});
    // Compared as bytes: before encryption the u with two dots is its UTF-8 pair C3 BC, before
    // decryption it is spelled "ue". Only the beginning is compared, as the working mode's own
    // message follows.
    EXPECT_EQ(run({"-e", "-c", "c", "-p", path}, german_text).output.rfind(
                  "Verschl\xC3\xBCsselte Datei: c\nKlardatei: \nSchluesseldatei: \nParameterdatei: " + path + "\n", 0),
              0U);
    EXPECT_EQ(run({"-d", "-c", "c", "-p", path}, german_text).output.rfind(
                  "Verschluesselte Datei: c\nKlardatei: \nSchluesseldatei: \nParameterdatei: " + path + "\n", 0),
              0U);
    EXPECT_EQ(run({"-m", "-k", "k", "-p", path}, german_text).output.rfind(
                  "Parameterdatei: " + path + "\nAuthentisierung: \nArbeitsmodus: 3\nScluesseldatei: k\nLaenge: 0\n", 0),
              0U);
}


// What happened in a run, in order: files opened and the authentication wiped.
std::vector<std::string> run_events;

// The run's own field, not the argument blanked in the process's memory.
void note_authentication_wiped(const void* data, std::size_t size)
{
    // The field is known by its size and by what it still holds when the observer is called. Once
    // wiped it no longer starts with the secret, so a later wipe of the same field adds no second
    // event.
    if (size == sizeof(RunParameters::authentication) &&
        std::string_view(static_cast<const char*>(data), size).starts_with("open sesame")) {
        run_events.push_back("authentication wiped");
    }
}

// Only -m uses the authentication: encryption and decryption start with it
// wiped, whether it came from the parameter file or the command line.
TEST(DriverTest, EncryptionAndDecryptionStartWithTheAuthenticationWiped)
{
    // The order of events is the point: the parameter file is opened, the field is wiped, and only
    // then does the mode open a file of its own.
    ScratchFolder folder;
    const std::string path = folder / "run.par";
    const std::string content = "-a open sesame\n-k " + (folder / "key") + "\n-c " + (folder / "crypted") + "\n";
    write_whole_file(path, std::vector<std::uint8_t>(content.begin(), content.end()));
    FileLayer noting = system_file_layer();
    noting.open = [](const char* opened, int flags, mode_t mode) {
        // Noted before the system is asked, so that the attempt to open a file that does not exist
        // is an event too; none of the modes' files is made here.
        run_events.push_back(opened);
        return system_file_layer().open(opened, flags, mode);
    };
    // The parameter file's path must stay the last argument of each run, since it is compared with
    // the first event through `arguments.back()`. The first two runs get the secret from the file,
    // the third from the command line with an empty file.
    const std::vector<std::vector<std::string>> runs = {
        {"-e", "-f", folder / "plain", "-p", path},
        {"-d", "-f", folder / "plain", "-p", path},
        {"-d", "-a", "open sesame", "-c", folder / "crypted", "-p", folder / "empty.par"},
    };
    write_whole_file(folder / "empty.par", {});
    observe_wipes(note_authentication_wiped);
    for (const auto& arguments : runs) {
        // Forgets the events of the run before, as the checks below go by position.
        run_events.clear();
        run(arguments, english_text, noting);
        // Checked before the events are indexed. The third is the mode's first open; without it a
        // wipe in second place would not show that it came before the mode's work.
        ASSERT_GE(run_events.size(), 3u) << arguments[0];
        EXPECT_EQ(run_events[0], arguments.back()) << arguments[0];
        EXPECT_EQ(run_events[1], "authentication wiped") << arguments[0];
    }
    // Takes the observer off, so that the tests that follow do not add to the list.
    observe_wipes(nullptr);
}

TEST(DriverTest, AReadErrorEndsTheParameterFileAndDropsTheCutLine)
{
    ScratchFolder folder;
    const std::string path = folder / "run.par";
    const std::string content = "-k key\n-c crypted_name\n-f plain\n";
    write_whole_file(path, std::vector<std::uint8_t>(content.begin(), content.end()));
    FileLayer failing = PARAMETER_FILE_ONLY;
    // Reading breaks off after 15 bytes: the seven of "-k key\n" and the eight of "-c crypt".
    failing.read = reads_that_fail_after(std::string("-k key\n-c crypt").size()).read;

    const DriverRun result = run({"-e", "-p", path}, english_text, failing);
    // The finished line counts and gives the key file. The piece "-c crypt" has no line end and is
    // dropped, for a shortened name would be a different file; the plain file's line was never
    // reached. The run still goes on to its mode, hence the 12 below.
    EXPECT_EQ(result.output.rfind("Crypted file: \nPlain file: \nKey file: key\nParameter file: " + path + "\n", 0), 0U);
    EXPECT_EQ(result.status, 12);
}

// A run with a scripted terminal. `typed` holds the answers in the order they are given, and
// `prompts` must match the questions exactly, in number as well as in text.
struct PromptCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string parameter_file;
    std::deque<std::string> typed;
    std::vector<std::string> prompts;  // what the terminal was asked
    std::string output;
    int status;
};

void PrintTo(const PromptCase& tried, std::ostream* out) { *out << tried.name; }

const std::string FIRST_PROMPT = "Authentication: ";
const std::string SECOND_PROMPT = "Authentication again: ";

// The first answer decides how far the asking goes: empty, it means no authentication and the run
// goes on; too long, it is refused without a second question. Two answers that differ leave the
// status as it was, 12 or, after the unrecognised `-x`, 11, while one that is too long always
// makes it 11. A missing second answer is treated like a different one. Where nothing may be
// asked, two answers lie ready all the same, so that a wrong question would be answered and show
// up among the prompts.
std::vector<PromptCase> prompt_cases()
{
    const std::string P = PARAMETER_FILE;
    const std::string differ = "Error: The two entries of the authentication differ!\n";
    return {
        {"BothAnswersAgree", {"-m", "-p", P}, "", {"two words", "two words"}, {FIRST_PROMPT, SECOND_PROMPT},
         make_echo(9, "", "0"), 12},
        {"AnswersDiffer", {"-m", "-p", P}, "", {"two words", "two word"}, {FIRST_PROMPT, SECOND_PROMPT}, differ, 12},
        {"DifferKeepsTheStatusOfTheRun", {"-x", "-m", "-p", P}, "", {"abc", "abd"}, {FIRST_PROMPT, SECOND_PROMPT}, differ, 11},
        {"SecondAnswerEmpty", {"-m", "-p", P}, "", {"abc", ""}, {FIRST_PROMPT, SECOND_PROMPT}, differ, 12},
        {"NoSecondAnswer", {"-m", "-p", P}, "", {"abc"}, {FIRST_PROMPT, SECOND_PROMPT}, differ, 12},
        {"EmptyFirstAnswerIsNoAuthentication", {"-m", "-p", P}, "", {""}, {FIRST_PROMPT}, make_echo(0, "", "0"), 12},
        {"FirstAnswerTooLong", {"-m", "-p", P}, "", {std::string(256, 'a')}, {FIRST_PROMPT}, too_long("-a", 255), 11},
        {"SecondAnswerTooLong", {"-m", "-p", P}, "", {"abc", std::string(256, 'a')}, {FIRST_PROMPT, SECOND_PROMPT},
         too_long("-a", 255), 11},
        {"LongestAnswerFits", {"-m", "-p", P}, "", {std::string(255, 'a'), std::string(255, 'a')},
         {FIRST_PROMPT, SECOND_PROMPT}, make_echo(255, "", "0"), 12},
        {"GivenOnTheCommandLineNotAsked", {"-m", "-a", "abc", "-p", P}, "", {"x", "x"}, {}, make_echo(3, "", "0"), 12},
        {"GivenInTheFileNotAsked", {"-m", "-p", P, "-k", "key"}, "-a abc\n", {"x", "x"}, {}, make_echo(3, "key", "0"), 12},
        {"OtherModesNotAsked", {"-e", "-p", P}, "", {"x", "x"}, {}, encrypt_echo("", "", ""), 12},
    };
}

class DriverPromptTest : public ::testing::TestWithParam<PromptCase> {
protected:
    ScratchFolder folder;
};

TEST_P(DriverPromptTest, AsksOnlyWhenMakingAKeyFileWithoutAuthentication)
{
    const PromptCase& tried = GetParam();
    const std::string path = folder / "run.par";
    write_whole_file(path, std::vector<std::uint8_t>(tried.parameter_file.begin(), tried.parameter_file.end()));
    std::vector<std::string> arguments = tried.arguments;
    for (std::string& argument : arguments) {
        replace_all(argument, PARAMETER_FILE, path);
    }
    std::string expected = tried.output;
    replace_all(expected, PARAMETER_FILE, path);
    // The terminal's script and its record outlast a test, so both are set anew, or answers left
    // unused by the case before would be given here.
    ScriptedTerminal::typed = tried.typed;
    ScriptedTerminal::prompts.clear();

    // Only the hidden question is scripted; the one about replacing a key file keeps its default
    // of no terminal.
    const DriverRun result = run(arguments, english_text, PARAMETER_FILE_ONLY, ScriptedTerminal::ask);
    EXPECT_EQ(result.status, tried.status);
    // Enough for the cases with an echo, after which the mode's text follows. The prompts
    // themselves are not in this output: they go to the terminal, not to the console.
    EXPECT_EQ(result.output.substr(0, expected.size()), expected);
    EXPECT_EQ(ScriptedTerminal::prompts, tried.prompts);
}

INSTANTIATE_TEST_SUITE_P(Cases, DriverPromptTest, ::testing::ValuesIn(prompt_cases()),
                         [](const ::testing::TestParamInfo<PromptCase>& info) { return info.param.name; });

TEST(DriverPromptTest, GermanPromptsAndMessage)
{
    ScratchFolder folder;
    const std::string path = folder / "run.par";
    write_whole_file(path, {});
    ScriptedTerminal::typed = {"abc", "abd"};
    ScriptedTerminal::prompts.clear();
    const DriverRun result = run({"-m", "-p", path}, german_text, PARAMETER_FILE_ONLY, ScriptedTerminal::ask);
    // The whole output is compared: after differing answers the run ends before the echo, so the
    // message stands alone.
    EXPECT_EQ(result.output, "Fehler: Die beiden Eingaben der Authentisierung sind verschieden!\n");
    EXPECT_EQ(ScriptedTerminal::prompts,
              (std::vector<std::string>{"Authentisierung: ", "Authentisierung noch einmal: "}));
}

// ---- -m over an existing key file ------------------------------------------------

struct ReplaceCase {
    // `typed` tells three situations apart: no value means that there is no terminal, an empty
    // list a terminal that gives no answer, and a list with one text the answer typed. `replaced`
    // is also true where there was no key file before and a new one is made.
    const char* name;
    Catalogue catalogue;
    bool key_file_exists;
    std::optional<std::vector<std::string>> typed;  // nothing: no terminal
    bool replaced;
};

void PrintTo(const ReplaceCase& tried, std::ostream* out) { *out << tried.name; }

// The first letter that is not a blank decides, in either case, against the letter of the edition:
// "  Yes" is a yes in English, while "y" is none in German, which wants "j". A terminal that fails
// keeps the old file, whereas no terminal at all replaces it. In the last case an "n" lies ready
// that must never be asked for.
const std::vector<ReplaceCase> REPLACE_CASES{
    {"Yes", english_text, true, {{"y"}}, true},
    {"YesInWordsAndCapitals", english_text, true, {{"  Yes"}}, true},
    {"No", english_text, true, {{"n"}}, false},
    {"EmptyAnswer", english_text, true, {{""}}, false},
    {"OtherWord", english_text, true, {{"ok"}}, false},
    {"TerminalFails", english_text, true, {{}}, false},
    {"GermanJa", german_text, true, {{"j"}}, true},
    {"GermanTakesNoEnglishYes", german_text, true, {{"y"}}, false},
    {"NoTerminalReplacesAsScriptsExpect", english_text, true, std::nullopt, true},
    {"NewKeyFileNotAsked", english_text, false, {{"n"}}, true},
};

class DriverReplaceTest : public ::testing::TestWithParam<ReplaceCase> {
protected:
    ScratchFolder folder;
};

TEST_P(DriverReplaceTest, AsksBeforeReplacingAKeyFileAndMakesNothingUnlessYes)
{
    const ReplaceCase& tried = GetParam();
    const std::string parameters = folder / "run.par";
    const std::string key = folder / "office.key";
    write_whole_file(parameters, {});
    // As long as the key file the run is to make, so the size cannot show whether it was replaced;
    // the comparison of the bytes does.
    const std::vector<std::uint8_t> old_key(3000, 0x5A);
    if (tried.key_file_exists) {
        write_whole_file(key, old_key);
    }
    const std::vector<std::string> typed = tried.typed.value_or(std::vector<std::string>{});
    ScriptedTerminal::typed.assign(typed.begin(), typed.end());
    ScriptedTerminal::prompts.clear();
    // Uses the real file layer, as the key file has to be read and written here. The
    // authentication is on the command line, so the only question left is the one about replacing.
    const DriverRun result = run({"-m", "-a", "two words", "-l", "3000", "-k", key, "-p", parameters},
                                 tried.catalogue, system_file_layer(), no_terminal,
                                 tried.typed ? ScriptedTerminal::ask : no_terminal);
    // Holds for a refusal too: the run then ends with the status it had, which is 12 as no
    // argument was unrecognised.
    EXPECT_EQ(result.status, 12);
    // A question needs both an old file that could be lost and a terminal to put it on.
    const bool asked = tried.key_file_exists && tried.typed;
    const std::string prompt = tried.catalogue == german_text
                                   ? "Die Schluesseldatei " + key + " gibt es schon. Ersetzen? (j/n) "
                                   : "The key file " + key + " exists. Replace it? (y/n) ";
    EXPECT_EQ(ScriptedTerminal::prompts, asked ? std::vector<std::string>{prompt} : std::vector<std::string>{});
    const std::vector<std::uint8_t> now = read_whole_file(key);
    if (tried.replaced) {
        EXPECT_EQ(now.size(), 3000u);
        EXPECT_NE(now, old_key);
        // Looked up in the case's own edition, so that the message is checked in the language of
        // the run.
        EXPECT_NE(result.output.find(tried.catalogue(Message::key_file_created)), std::string::npos) << result.output;
    } else {
        EXPECT_EQ(now, old_key);
        EXPECT_EQ(result.output, "");  // nothing made, not even the echo
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DriverReplaceTest, ::testing::ValuesIn(REPLACE_CASES),
                         [](const ::testing::TestParamInfo<ReplaceCase>& info) { return info.param.name; });

TEST(DriverReplaceTest, AKeyPathNamingTheParameterFileIsRefusedWithoutAsking)
{
    ScratchFolder folder;
    const std::string parameters = folder / "run.par";
    // The length comes from this file, so it is a real parameter file in use and would be lost if
    // the key were written over it.
    write_whole_file(parameters, {'-', 'l', ' ', '3', '0', '0', '0', '\n'});
    // A yes lies ready, so that a question, were it asked, would be recorded below and answered in
    // favour of replacing.
    ScriptedTerminal::typed = {"y"};
    ScriptedTerminal::prompts.clear();
    const DriverRun result = run({"-m", "-a", "abc", "-k", parameters, "-p", parameters}, english_text,
                                 system_file_layer(), no_terminal, ScriptedTerminal::ask);
    // The key path has the identity of the parameter file, so the question is skipped and the run
    // goes on to the mode, which refuses the path itself. Its message comes after the echo and is
    // therefore searched for, not expected at the beginning.
    EXPECT_TRUE(ScriptedTerminal::prompts.empty());
    EXPECT_NE(result.output.find("Error: Two of the given files are the same file!"), std::string::npos);
}

}  // namespace
