#include "messages/reason_line.h"

#include <cerrno>

Message reason_of(int error_number)
{
    switch (error_number) {
    case ENOENT:
        return Message::reason_no_such_file;
    case EISDIR:
        return Message::reason_is_a_folder;
    case ENOTDIR:
        return Message::reason_not_a_folder;
    case EACCES:
    case EPERM:
        return Message::reason_permission_denied;
    case EROFS:
        return Message::reason_read_only_file_system;
    case ENOSPC:
        return Message::reason_disk_full;
#ifdef EDQUOT
    case EDQUOT:
        return Message::reason_quota_exceeded;
#endif
    case ENAMETOOLONG:
        return Message::reason_name_too_long;
    case ELOOP:
    case EMLINK:
        return Message::reason_too_many_links;
    case EIO:
        return Message::reason_input_output_error;
    case EFBIG:
        return Message::reason_file_too_large;
    case EBUSY:
    case ETXTBSY:
        return Message::reason_busy;
    default:
        return Message::reason_other;
    }
}

void say_reason(const Console& console, int error_number)
{
    const Message reason = reason_of(error_number);
    if (reason == Message::reason_other) {
        say(console, reason, error_number);
    } else {
        say(console, reason);
    }
}
