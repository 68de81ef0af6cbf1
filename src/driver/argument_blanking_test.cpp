// The authentication leaves the argument memory once the scan has copied it,
// and its copy in the run's parameters is wiped before the driver returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/parameter_file.h"
#include "testing/file_layer_testing.h"
#include "testing/terminal_testing.h"
#include "testing/wipe_recorder_testing.h"

namespace {

// Stands for the path of the case's (empty) parameter file.
const std::string PARAMETER_FILE = "@P";

// Both lists count from the first argument after the program's name, so index 0 here is the
// driver's args[1]. In "Middle" the `-a` stands at 2 and its value, the one to be blanked, at 3.
struct BlankingCase {
    const char* name;
    std::vector<std::string> arguments;  // after the program's own name
    std::vector<std::size_t> blanked;    // indexes into `arguments`
};

// GoogleTest calls this when it prints the parameter of a failed case; without it the struct would
// be shown as raw bytes.
void PrintTo(const BlankingCase& tried, std::ostream* out) { *out << tried.name; }

// The arguments as the driver gets them: pointers into memory it may change.
std::vector<char*> argument_memory(std::vector<std::string>& arguments)
{
    // The pointers lead into the strings themselves, so the caller's vector has to outlive them,
    // and its strings must not be assigned or grown before the run is over.
    std::vector<char*> args;
    for (std::string& argument : arguments) {
        args.push_back(argument.data());
    }
    return args;
}

// The expected indexes follow from how the scan pairs switches with values. In
// "NotWhenItIsTheValueOfAnotherSwitch" `-k` at 0 takes `-a` at 1 as its value, `-p` at 2 takes the
// path at 3, and so only the `-a` at 4 is a switch, with its secret at 5.
std::vector<BlankingCase> blanking_cases()
{
    const std::string P = PARAMETER_FILE;
    // No case names a mode, so a run ends at the missing mode or, for the value of 256 characters,
    // at the refusal of overlong values. The blanking is already done by then, as it happens
    // during the scan.
    return {
        {"First", {"-a", "s3cret", "-p", P}, {1}},
        {"Middle", {"-p", P, "-a", "s3cret", "-k", "K"}, {3}},
        {"Last", {"-p", P, "-k", "K", "-a", "s3cret"}, {5}},
        {"EveryOneOfSeveral", {"-a", "first", "-p", P, "-a", "second"}, {1, 5}},
        {"AnySpellingOfTheSwitch", {"/a", "one", "-abc", "two", "-p", P}, {1, 3}},
        {"ValueThatLooksLikeASwitch", {"-a", "-e", "-p", P}, {1}},
        {"NotWhenItIsTheValueOfAnotherSwitch", {"-k", "-a", "-p", P, "-a", "s3cret"}, {5}},
        {"AlsoWhenTooLong", {"-p", P, "-a", std::string(256, 'x')}, {3}},
        {"NothingAfterTheLastSwitch", {"-p", P, "-a"}, {}},
    };
}

class ArgumentBlanking : public ::testing::TestWithParam<BlankingCase> {};

TEST_P(ArgumentBlanking, OnlyTheAuthenticationsAreBlanked)
{
    const BlankingCase& tried = GetParam();
    ScratchFolder folder;
    const std::string path = folder / "run.par";
    write_whole_file(path, {});
    std::vector<std::string> arguments = tried.arguments;
    // Done before any pointer is taken, since assigning a longer text to a string may move its
    // characters to other memory.
    std::replace(arguments.begin(), arguments.end(), PARAMETER_FILE, path);
    // Copied after the replacement, so that arguments which must stay untouched are compared with
    // what the driver really got.
    const std::vector<std::string> given = arguments;

    std::string own_name = "orvan";
    std::vector<char*> args{own_name.data()};
    for (std::string& argument : arguments) {
        args.push_back(argument.data());
    }
    CapturedConsole captured;
    run_driver(args, captured.console(), system_file_layer(), no_terminal, no_terminal);

    for (std::size_t n = 0; n < arguments.size(); ++n) {
        const bool blanked = std::find(tried.blanked.begin(), tried.blanked.end(), n) != tried.blanked.end();
        // The driver writes through a bare pointer and cannot change the string's size. A blanked
        // "s3cret" is therefore still six characters long, each of them zero, and is compared with
        // a string of six zeros.
        EXPECT_EQ(arguments[n], blanked ? std::string(given[n].size(), '\0') : given[n]) << "argument " << n;
    }
}

// The lambda makes the case's name part of the test's name, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, ArgumentBlanking, ::testing::ValuesIn(blanking_cases()),
                         [](const ::testing::TestParamInfo<BlankingCase>& info) { return info.param.name; });

TEST(AuthenticationField, IsWipedOnceTheKeyFileIsMade)
{
    ScratchFolder folder;
    const std::string parameters = folder / "run.par";
    // Both passes use this path. A key file left by the first pass does not stop the second:
    // without a terminal to confirm on, replacing goes ahead unasked.
    const std::string key = folder / "key";
    // The authentication from the parameter file goes into the same field.
    for (const bool on_command_line : {true, false}) {
        SCOPED_TRACE(on_command_line);
        write_whole_file(parameters, on_command_line ? std::vector<std::uint8_t>{}
                                                     : std::vector<std::uint8_t>{'-', 'a', ' ', 's', '3', 'c',
                                                                                 'r', 'e', 't', '\n'});
        std::vector<std::string> arguments{"orvan", "-m", "-p", parameters, "-k", key, "-l", "2000"};
        if (on_command_line) {
            arguments.insert(arguments.end(), {"-a", "s3cret"});
        }
        std::vector<char*> args = argument_memory(arguments);
        // Constructed before the run, so that the wipes made during it are recorded.
        WipeRecorder recorder;
        CapturedConsole captured;
        EXPECT_EQ(run_driver(args, captured.console(), system_file_layer(), no_terminal, no_terminal), 12);
        // One star for each of the six characters. It also shows that the field was still filled
        // at the echo, so the wipe found below cannot have come too early.
        EXPECT_NE(captured.text().find("\nAuthentication: ******\n"), std::string::npos) << captured.text();

        const std::string field_start("s3cret", 7);  // with its terminating zero
        // 256 is the size of the authentication field, which is wiped whole, whatever the length
        // of the secret in it.
        const auto fields = recorder.of_size(256);
        EXPECT_TRUE(std::any_of(fields.begin(), fields.end(), [&](const std::vector<std::uint8_t>& region) {
            return std::equal(field_start.begin(), field_start.end(), region.begin());
        }));
    }
}

// The parameter file's bytes, authentication included, pass through the
// read buffer of its file and the line buffer of the reading.
TEST(AuthenticationFromTheParameterFile, LeavesNoCopyInTheReadingBuffers)
{
    ScratchFolder folder;
    const std::string parameters = folder / "run.par";
    const std::string content = "-a s3cret\n";
    write_whole_file(parameters, std::vector<std::uint8_t>(content.begin(), content.end()));
    std::vector<std::string> arguments{"orvan", "-m", "-p", parameters, "-k", folder / "key", "-l", "2000"};
    std::vector<char*> args = argument_memory(arguments);
    WipeRecorder recorder;
    CapturedConsole captured;
    EXPECT_EQ(run_driver(args, captured.console(), system_file_layer(), no_terminal, no_terminal), 12);

    // Compares all but the final line feed, nine of the ten bytes, so the check does not depend on
    // whether the line end is still in the buffer when it is wiped.
    const auto holds_the_file = [&](const std::vector<std::uint8_t>& region) {
        return std::equal(content.begin(), content.end() - 1, region.begin());
    };
    // The two buffers are told apart by their sizes alone. If either size changes in the reading
    // code, the look-up here has to change with it.
    const auto lines = recorder.of_size(LINE_READ_MOST_BYTES + 1);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), holds_the_file)) << "line buffer";
    const auto reads = recorder.of_size(std::size_t{1} << 16);
    EXPECT_TRUE(std::any_of(reads.begin(), reads.end(), holds_the_file)) << "read buffer";
}

// What was typed at the terminal lands in the authentication field, which
// is wiped, and its repeat in a buffer of its own, wiped as well, also when
// the two differ.
TEST(AuthenticationFromTheTerminal, IsWipedWithItsRepeat)
{
    ScratchFolder folder;
    const std::string parameters = folder / "run.par";
    write_whole_file(parameters, {});
    for (const std::string repeat : {"s3cret", "s3crex"}) {
        SCOPED_TRACE(repeat);
        std::vector<std::string> arguments{"orvan", "-m", "-p", parameters, "-k", folder / "key", "-l", "2000"};
        std::vector<char*> args = argument_memory(arguments);
        // The first answer goes to the authentication field, the second to the buffer of the
        // repeat.
        ScriptedTerminal::typed = {"s3cret", repeat};
        WipeRecorder recorder;
        CapturedConsole captured;
        // Differing answers end the run early but keep its status, so 12 is right in both passes.
        EXPECT_EQ(run_driver(args, captured.console(), system_file_layer(), ScriptedTerminal::ask, no_terminal),
                  12);

        const auto holds = [](const std::string& typed) {
            // The predicate keeps its own copy of the text and so does not depend on how long the
            // caller's argument lives.
            return [typed](const std::vector<std::uint8_t>& region) {
                return std::equal(typed.begin(), typed.end(), region.begin());
            };
        };
        const auto fields = recorder.of_size(256);
        // With equal answers the field and the repeat's buffer both hold "s3cret", which makes two
        // regions. With "s3crex" only the repeat's buffer matches, which makes one; the next check
        // then finds the field by the first answer.
        EXPECT_EQ(std::count_if(fields.begin(), fields.end(), holds(repeat)), repeat == "s3cret" ? 2 : 1);
        EXPECT_TRUE(std::any_of(fields.begin(), fields.end(), holds("s3cret")));
    }
}

}  // namespace
