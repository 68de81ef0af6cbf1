#include "driver/driver.h"

#include <optional>

#include "orvan_version.h"

#include "driver/ask_authentication.h"
#include "driver/ask_replace_key_file.h"
#include "driver/command_line.h"
#include "driver/echo.h"
#include "driver/outcome_lines.h"
#include "driver/overlong_values.h"
#include "driver/parameter_file.h"
#include "driver/run_parameters.h"
#include "driver/text_field.h"
#include "driver/usage_screen.h"
#include "modes/decrypt_file.h"
#include "modes/encrypt_file.h"
#include "modes/make_key_file.h"
#include "system/secret_memory.h"

namespace {

// Runs the mode asked for, its events and outcome told on the console.
std::optional<ModeOutcome> run_working_mode(RunParameters& parameters,
                                            const std::optional<FileIdentity>& parameter_file,
                                            const Console& console, const FileLayer& files,
                                            const RandomSource& random, const ProgressClock& clock)
{
    // Only -m uses the authentication; the other modes never need it in
    // memory while they work.
    if (parameters.mode != MODE_MAKE_KEY_FILE) {
        secure_wipe(parameters.authentication.data(), parameters.authentication.size());
    }
    ConsoleEvents events(console, clock);
    std::optional<ModeOutcome> outcome;
    switch (parameters.mode) {
    case MODE_ENCRYPT:
        outcome = encrypt_file(parameters.plain_file.data(), parameters.crypted_file.data(),
                               parameters.key_file.data(), events, files, parameter_file, random);
        break;
    case MODE_DECRYPT:
        outcome = decrypt_file(parameters.crypted_file.data(), parameters.key_file.data(), parameters.plain_file,
                               events, files, parameter_file);
        break;
    case MODE_MAKE_KEY_FILE:
        outcome = make_key_file(parameters.authentication, parameters.key_file.data(),
                                parameters.requested_length, events, files, parameter_file);
        break;
    default:
        break;
    }
    if (outcome) {
        say_outcome(console, *outcome);
    }
    return outcome;
}

}  // namespace

DriverRun run_driver_with_outcome(std::span<char* const> args, const Console& console, const FileLayer& files,
                                  AskHidden ask, AskShown confirm, const RandomSource& random,
                                  const ProgressClock& clock)
{
    RunParameters parameters;
    const WipedOnExit authentication_wiped(parameters.authentication);
    if (args.size() <= 1) {
        show_usage_screen(console);
        return {STATUS_USAGE_OR_REFUSED};
    }

    OverlongValues overlong;
    scan_command_line(args.subspan(1), parameters, overlong);
    if (parameters.info == InfoRequest::help) {
        show_usage_screen(console);
        return {STATUS_INFO_SHOWN};
    }
    if (parameters.info == InfoRequest::version) {
        say(console, Message::version_line, ORVAN_VERSION_TEXT);
        return {STATUS_INFO_SHOWN};
    }

    // A parameter file's name that did not fit cannot be opened as the file
    // meant, so the run is refused before any file is opened.
    if (overlong.contains(ValueField::parameter_file)) {
        report_overlong(overlong, console);
        return {STATUS_USAGE_OR_REFUSED};
    }

    // No working mode may write over a parameter file that is a regular file:
    // it may hold the authentication. One that is a device or a FIFO (say
    // /dev/null, with every parameter on the command line) loses nothing.
    std::optional<FileIdentity> parameter_file_identity;
    {
        Result<InputFile> parameter_file =
            InputFile::open(files, parameters.parameter_file.data(), InputFile::Accept::any_file, FileRole::parameter);
        if (!parameter_file) {
            say(console, Message::parameter_file_not_opened);
            return {STATUS_NO_PARAMETER_FILE};
        }
        if (parameter_file->regular_size()) {
            parameter_file_identity = parameter_file->identity();
        }
        if (!read_parameter_file(*parameter_file, parameters, overlong)) {
            say(console, Message::parameter_file_not_opened);
            return {STATUS_NO_PARAMETER_FILE};
        }
    }

    if (overlong.any()) {
        report_overlong(overlong, console);
        return {STATUS_USAGE_OR_REFUSED};
    }

    if (parameters.mode == MODE_NONE) {
        say(console, Message::mode_missing);
        return {STATUS_USAGE_OR_REFUSED};
    }
    // Asked before the authentication, so that no one types it for nothing.
    if (parameters.mode == MODE_MAKE_KEY_FILE &&
        !key_file_may_be_replaced(parameters.key_file.data(), confirm, console, files, parameter_file_identity)) {
        return {parameters.status};
    }
    if (parameters.mode == MODE_MAKE_KEY_FILE && is_empty(parameters.authentication)) {
        switch (ask_authentication(ask, console, parameters.authentication)) {
        case AskedAuthentication::differ:
            say(console, Message::authentication_differs);
            return {parameters.status};
        case AskedAuthentication::too_long:
            overlong.mark(ValueField::authentication, true);
            report_overlong(overlong, console);
            return {STATUS_USAGE_OR_REFUSED};
        case AskedAuthentication::not_asked:
        case AskedAuthentication::taken:
            break;
        }
    }
    echo_parameters(parameters, console);
    return {parameters.status, run_working_mode(parameters, parameter_file_identity, console, files, random, clock)};
}

int run_driver(std::span<char* const> args, const Console& console, const FileLayer& files, AskHidden ask,
               AskShown confirm, const RandomSource& random, const ProgressClock& clock)
{
    return run_driver_with_outcome(args, console, files, ask, confirm, random, clock).status;
}
