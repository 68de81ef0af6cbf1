/*
 * Turns an errno value into the line printed below a failed step's error: reason_cause sorts the
 * number, reason_of picks the message for that cause, and say_reason prints it through the
 * console's catalogue.
 */
#include "messages/reason_line.h"

#include "messages/reason_cause.h"

Message reason_of(int error_number)
{
    // A new cause needs a case here; without one it leaves the switch and is shown as a bare
    // number through reason_other.
    switch (reason_cause(error_number)) {
    case ReasonCause::no_such_file:
        return Message::reason_no_such_file;
    case ReasonCause::is_a_folder:
        return Message::reason_is_a_folder;
    case ReasonCause::not_a_folder:
        return Message::reason_not_a_folder;
    case ReasonCause::permission_denied:
        return Message::reason_permission_denied;
    case ReasonCause::read_only_file_system:
        return Message::reason_read_only_file_system;
    case ReasonCause::disk_full:
        return Message::reason_disk_full;
    case ReasonCause::quota_exceeded:
        return Message::reason_quota_exceeded;
    case ReasonCause::name_too_long:
        return Message::reason_name_too_long;
    case ReasonCause::too_many_links:
        return Message::reason_too_many_links;
    case ReasonCause::input_output_error:
        return Message::reason_input_output_error;
    case ReasonCause::file_too_large:
        return Message::reason_file_too_large;
    case ReasonCause::busy:
        return Message::reason_busy;
    case ReasonCause::other:
        break;
    }
    return Message::reason_other;
}

void say_reason(const Console& console, int error_number)
{
    const Message reason = reason_of(error_number);
    // The %d of reason_other must get its number, as a placeholder without a value is undefined
    // behaviour; the other reason texts take none.
    if (reason == Message::reason_other) {
        say(console, reason, error_number);
    } else {
        say(console, reason);
    }
}
