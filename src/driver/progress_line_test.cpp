/*
 * Checks the wording of the progress line and, separately, when and how it is drawn. The text
 * cases call progress_text() directly with given counts and times. The drawing tests put a
 * temporary stream in place of the terminal and a clock they set by hand, then compare every byte
 * written, including carriage returns and blanks. The line must be destroyed or finished before
 * the stream is read, or its clearing is missed.
 */
#include "driver/progress_line.h"

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/file_layer_testing.h"
#include "testing/temporary_stream_testing.h"

namespace {

constexpr std::uint64_t MIB = 1 << 20;

struct TextCase {
    std::string name;
    Catalogue catalogue;
    std::uint64_t done;
    std::optional<std::uint64_t> total;
    double seconds;
    std::string text;
};

void PrintTo(const TextCase& tried, std::ostream* out) { *out << tried.name; }

std::vector<TextCase> text_cases()
{
    // Quarter: 256 MiB in 4 s is 64 MiB/s, and the other 768 MiB take 12 s. HoursLeft: 7999 MiB at
    // 1 MiB/s is 7999 s, or 2:13:19, and 1 of 8000 rounds down to 0 %.
    return {
        {"Quarter", english_text, 256 * MIB, 1024 * MIB, 4.0, " 25 %  256.0 MiB of 1.0 GiB  64.0 MiB/s  0:12 left"},
        {"GermanQuarter", german_text, 256 * MIB, 1024 * MIB, 4.0,
         " 25 %  256,0 MiB von 1,0 GiB  64,0 MiB/s  noch 0:12"},
        {"TimeLeftRoundsUp", english_text, 3 * MIB, 10 * MIB, 1.5, " 30 %  3.0 MiB of 10.0 MiB  2.0 MiB/s  0:04 left"},
        {"HoursLeft", english_text, 1 * MIB, 8000 * MIB, 1.0, "  0 %  1.0 MiB of 7.8 GiB  1.0 MiB/s  2:13:19 left"},
        {"Done", english_text, 5000, 5000, 2.0, "100 %  4.9 KiB of 4.9 KiB  2.4 KiB/s  0:00 left"},
        {"MoreThanExpectedCountsAsAll", english_text, 7000, 5000, 2.0, "100 %  4.9 KiB of 4.9 KiB  3.4 KiB/s  0:00 left"},
        {"SmallCountsInBytes", english_text, 900, 1800, 1.0, " 50 %  900 B of 1.8 KiB  900 B/s  0:01 left"},
        {"NothingYet", english_text, 0, 1000, 1.0, "  0 %  0 B of 1000 B  0 B/s  ? left"},
        {"LengthUnknown", english_text, 300 * MIB, std::nullopt, 2.0, "300.0 MiB  150.0 MiB/s"},
        {"GermanLengthUnknown", german_text, 300 * MIB, std::nullopt, 2.0, "300,0 MiB  150,0 MiB/s"},
        {"EmptyTotalIsUnknown", english_text, 10, 0, 1.0, "10 B  10 B/s"},
    };
}

class ProgressTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ProgressTextTest, ShowsShareSpeedAndTimeLeft)
{
    const TextCase& tried = GetParam();
    EXPECT_EQ(progress_text(tried.catalogue, tried.done, tried.total, tried.seconds), tried.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressTextTest, ::testing::ValuesIn(text_cases()),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// What a ProgressLine wrote to its terminal, captured in a file.
struct TerminalCapture {
    CapturedConsole captured;
    std::FILE* terminal = private_temporary_stream();
    // The stream belongs to the capture, which must outlive the ProgressLine, as that one's
    // destructor may still write to it.
    ~TerminalCapture() { std::fclose(terminal); }
    Console console() const
    {
        Console with_terminal = captured.console();
        with_terminal.progress = terminal;
        return with_terminal;
    }
    std::string shown() const
    {
        // The same stream is written and read, so it is flushed and rewound before reading from
        // the start.
        std::fflush(terminal);
        std::rewind(terminal);
        std::string text;
        for (int c = std::fgetc(terminal); c != EOF; c = std::fgetc(terminal)) {
            text.push_back(static_cast<char>(c));
        }
        return text;
    }
};

// A clock that stands where the test sets it, in milliseconds from its start.
struct SetClock {
    std::chrono::milliseconds at{0};
    ProgressClock clock()
    {
        // Holds a pointer to this object, so later changes of `at` are seen; the SetClock has to
        // outlive the line that uses it and stay in place.
        return [this] { return std::chrono::steady_clock::time_point{} + at; };
    }
};

TEST(ProgressLine, ShowsNothingInTheFirstSecond)
{
    TerminalCapture capture;
    SetClock time;
    {
        ProgressLine progress(capture.console(), 100, time.clock());
        // The last count falls at 990 ms, just before the first draw is allowed.
        for (int n = 0; n < 100; ++n) {
            time.at = std::chrono::milliseconds(n * 10);
            progress.advance(1);
        }
    }
    EXPECT_EQ(capture.shown(), "");
}

TEST(ProgressLine, DrawsAfterASecondAtMostFourTimesASecondAndClearsItsLine)
{
    TerminalCapture capture;
    SetClock time;
    {
        ProgressLine progress(capture.console(), 1000, time.clock());
        // Counts at these times (ms); drawn at 1000, 1250, 1500, then at
        // 2000 after the last count, not at the counts between.
        for (const int at : {999, 1000, 1100, 1249, 1250, 1400, 1500, 1749}) {
            time.at = std::chrono::milliseconds(at);
            // Adding nothing still checks the clock, and leaves the drawn text the same each time.
            progress.advance(0);
        }
        time.at = std::chrono::milliseconds(2000);
        progress.advance(500);
        progress.finish();
        // This call, and the destructor after it, must write nothing more.
        progress.finish();
    }
    const std::string shown = capture.shown();
    const std::string first = "  0 %  0 B of 1000 B  0 B/s  ? left";
    // 500 bytes in 2 s is 250 B/s, so the other 500 need 2 s.
    const std::string last = " 50 %  500 B of 1000 B  250 B/s  0:02 left";
    const std::string blank(last.size(), ' ');
    EXPECT_EQ(shown, "\r" + first + "\r" + first + "\r" + first + "\r" + last + "\r" + blank + "\r");
    // The console saw none of it.
    EXPECT_EQ(capture.captured.text(), "");
}

TEST(ProgressLine, ALongerLineBeforeIsBlankedToItsEnd)
{
    TerminalCapture capture;
    SetClock time;
    {
        ProgressLine progress(capture.console(), std::nullopt, time.clock());
        time.at = std::chrono::milliseconds(1000);
        // 2000 bytes after 1 s show as 2.0 KiB/s. After 2 s the speed is 1000 B/s, below 1024, and
        // the line comes out one character shorter.
        progress.advance(2000);
        time.at = std::chrono::milliseconds(2000);
        progress.advance(0);
    }
    const std::string first = "2.0 KiB  2.0 KiB/s";
    const std::string second = "2.0 KiB  1000 B/s";
    // The final blanking is as wide as the first, longer line, though the second was drawn last.
    EXPECT_EQ(capture.shown(), "\r" + first + "\r" + second + std::string(first.size() - second.size(), ' ') +
                                   "\r" + std::string(first.size(), ' ') + "\r");
}

TEST(ProgressLine, WithoutATerminalShowsNothing)
{
    CapturedConsole captured;
    ProgressLine progress(captured.console(), 10);
    progress.advance(10);
    progress.finish();
    EXPECT_EQ(captured.text(), "");
}

}  // namespace
