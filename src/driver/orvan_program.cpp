/*
 * Turns parsed arguments into one of three paths: a text printed at once for help, version or a
 * usage error, a single keygen run, or a batch of files. For a batch, RunFiles is built first and
 * settles refusals and known outputs; run_in_order then gets one callback that calls run_file and
 * another that prints the finished report. The reports vector links the two callbacks, and
 * all_done gathers what decides the exit status.
 */
#include "driver/orvan_program.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <variant>
#include <vector>

#include "orvan_version.h"

#include "driver/orvan_jobs.h"
#include "driver/orvan_options.h"
#include "driver/orvan_progress.h"
#include "driver/orvan_report.h"
#include "driver/orvan_tasks.h"
#include "system/console_line.h"

namespace {

// There is no default case, so a compiler can warn about a command that has none; `none` leaves
// the switch and gets the program's own help.
OrvanText help_of(OrvanCommand command)
{
    switch (command) {
    case OrvanCommand::keygen:
        return OrvanText::help_keygen;
    case OrvanCommand::encrypt:
        return OrvanText::help_encrypt;
    case OrvanCommand::decrypt:
        return OrvanText::help_decrypt;
    case OrvanCommand::verify:
        return OrvanText::help_verify;
    case OrvanCommand::inspect:
        return OrvanText::help_inspect;
    case OrvanCommand::none:
        break;
    }
    return OrvanText::help_program;
}

// Writes a text of several lines, each as a console line.
void write_lines(std::FILE* out, std::string_view text)
{
    while (!text.empty()) {
        // Without a further line end find gives npos: substr then takes the whole rest, and the
        // same rest is removed, which ends the loop. "a\nb" gives "a" and then "b".
        const std::size_t end = text.find('\n');
        write_console_line(out, text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

// Reports one file as the options ask: its message on standard error
// (failures always, the rest unless quiet), inspect's line or the JSON
// object on standard output.
void report_file(const FileReport& report, const OrvanOptions& options, OrvanCatalogue texts)
{
    if (options.json) {
        write_console_line(stdout, json_line(report, texts));
    } else if (report.header) {
        // Also for a key file too short for the body: the header is read.
        FileReport facts = report;
        // Only the copy changes its text, so standard output shows the header's facts while
        // `report` keeps its failure text for standard error below.
        facts.text = OrvanText::inspected;
        write_console_line(stdout, inspect_line(facts, texts));
    }
    // What inspect found is its data, not a message.
    if (report.outcome != FileOutcome::ok || (!options.quiet && report.command != OrvanCommand::inspect)) {
        write_console_line(stderr, message_line(report, texts));
    }
}

// One input of unknown size makes the whole sum unknown, since the bytes done could run past a
// total that leaves it out.
std::optional<std::uint64_t> total_input_bytes(const std::vector<std::string>& files)
{
    std::uint64_t total = 0;
    for (const std::string& file : files) {
        std::error_code error;
        if (file == "-" || !std::filesystem::is_regular_file(file, error)) {
            return std::nullopt;
        }
        total += std::filesystem::file_size(file, error);
    }
    return total;
}

}  // namespace

int run_orvan(std::span<const std::string> arguments, OrvanLanguage language, AskHidden ask, bool error_is_terminal)
{
    const OrvanCatalogue texts = orvan_catalogue(language);
    const auto parsed = parse_orvan_arguments(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        write_console_line(stderr, "orvan: " + filled(texts(error->text), error->values));
        return ORVAN_USAGE_ERROR;
    }
    const OrvanOptions& options = std::get<OrvanOptions>(parsed);
    if (options.help) {
        write_lines(stdout, texts(help_of(options.command)));
        return ORVAN_ALL_DONE;
    }
    if (options.version) {
        write_console_line(stdout, filled(texts(OrvanText::version), {ORVAN_VERSION_TEXT}));
        return ORVAN_ALL_DONE;
    }

    std::FILE* const terminal = error_is_terminal ? stderr : nullptr;
    if (options.command == OrvanCommand::keygen) {
        const FileReport report = run_keygen(options, language, ask, terminal);
        report_file(report, options, texts);
        return report.outcome == FileOutcome::ok ? ORVAN_ALL_DONE : ORVAN_SOME_FAILED;
    }

    const std::size_t count = options.files.size();
    // A single file shows the mode's own progress line; several share one.
    RunFiles run(options, language, count == 1 ? terminal : nullptr);
    // Keeps a reference to the counter that `run` gives out, so `run` is declared first and
    // destroyed last.
    RunProgress progress(count > 1 ? terminal : nullptr, texts, edition_catalogue(language), count,
                         count > 1 && terminal != nullptr ? total_input_bytes(options.files) : std::nullopt,
                         run.bytes_done());
    // hardware_concurrency may return 0 when the number is not known; max turns that into one job.
    const unsigned jobs = options.jobs.value_or(std::max(1U, std::thread::hardware_concurrency()));
    std::vector<FileReport> reports(count);
    bool all_done = true;
    run_in_order(
        count, jobs, [&](std::size_t i) { reports[i] = run_file(run, i); },
        [&](std::size_t i) {
            // The message goes out between clear and file_done, because file_done may draw the
            // progress line again.
            progress.clear();
            report_file(reports[i], options, texts);
            all_done = all_done && reports[i].outcome == FileOutcome::ok;
            progress.file_done();
            // Emptying the report frees its strings, so a long run does not hold those of every
            // finished file.
            reports[i] = FileReport{};
        },
        [&] { progress.redraw_when_due(); });
    return all_done ? ORVAN_ALL_DONE : ORVAN_SOME_FAILED;
}
