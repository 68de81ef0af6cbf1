// Why a file step failed, as a cause users meet, from the system's error
// number. Each front-end words the causes itself (reason_line.h for the
// editions); the classification is this one.
#pragma once

enum class ReasonCause {
    no_such_file,
    is_a_folder,
    not_a_folder,
    permission_denied,
    read_only_file_system,
    disk_full,
    quota_exceeded,
    name_too_long,
    too_many_links,
    input_output_error,
    file_too_large,
    busy,
    other,  // shown with the number
};

// The cause of the error number `error_number` (an errno value), or other.
ReasonCause reason_cause(int error_number);
