// One file's work for each command of the orvan program, and what all the
// files of one run share.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "driver/orvan_language.h"
#include "driver/orvan_options.h"
#include "driver/orvan_report.h"
#include "messages/messages.h"
#include "system/file_layer.h"
#include "system/terminal.h"

// What the files of one run share: the inputs' identities (to keep any
// output off every input), and the outputs taken so far (so that no two
// files of the run write one output).
class RunFiles {
public:
    RunFiles(const OrvanOptions& options, OrvanLanguage language, std::FILE* progress);

    const OrvanOptions& options() const { return options_; }
    // The editions' texts of the run's language, for a mode's progress line,
    // which it draws on the console's progress stream (null but for a run
    // of one file).
    const Console& mode_console() const { return mode_console_; }
    // The bytes the modes have done so far, counted as they go.
    std::atomic<std::uint64_t>& bytes_done() { return bytes_done_; }

    // The report of a file that fails before its work: named twice, a
    // folder, an output that another file of the run takes or that is an
    // input; checked for all files in their order before any work starts.
    const std::optional<FileReport>& refused_before(std::size_t index) const { return refused_[index]; }
    // The output planned for file `index` before its work, when it is known then.
    const std::optional<std::string>& planned_output(std::size_t index) const { return planned_[index]; }

    // Takes `output` for one file; false when another file has it, or when
    // it names an input of the run or the key file.
    enum class Claim { taken, is_input, another_has_it };
    Claim claim(const std::string& output);

private:
    Claim claim_locked(const std::string& output);

    const OrvanOptions& options_;
    Console mode_console_;
    std::atomic<std::uint64_t> bytes_done_{0};
    std::vector<std::optional<FileIdentity>> inputs_;
    std::optional<FileIdentity> key_;
    std::vector<std::optional<FileReport>> refused_;
    std::vector<std::optional<std::string>> planned_;
    std::mutex lock_;
    std::set<std::string> outputs_;
};

// Encrypts, decrypts, verifies or inspects file `index` of the run.
FileReport run_file(RunFiles& run, std::size_t index);

// Makes the key file of a keygen run, the authentication read from
// --authentication-file or asked for through `ask`.
FileReport run_keygen(const OrvanOptions& options, OrvanLanguage language, AskHidden ask, std::FILE* progress);
