/*
 * Sorts errno values into causes, letting several numbers share one where the same wording fits. A
 * number without a case becomes other, so the caller must keep the number to show it.
 */
#include "messages/reason_cause.h"

#include <cerrno>

ReasonCause reason_cause(int error_number)
{
    switch (error_number) {
    case ENOENT:
        return ReasonCause::no_such_file;
    case EISDIR:
        return ReasonCause::is_a_folder;
    case ENOTDIR:
        return ReasonCause::not_a_folder;
    case EACCES:
    case EPERM:
        return ReasonCause::permission_denied;
    case EROFS:
        return ReasonCause::read_only_file_system;
    case ENOSPC:
        return ReasonCause::disk_full;
#ifdef EDQUOT
    // Not every platform defines EDQUOT, hence the guard around this case.
    case EDQUOT:
        return ReasonCause::quota_exceeded;
#endif
    case ENAMETOOLONG:
        return ReasonCause::name_too_long;
    case ELOOP:
    case EMLINK:
        // ELOOP concerns symbolic links met in a path, EMLINK the hard links of a file.
        return ReasonCause::too_many_links;
    case EIO:
        return ReasonCause::input_output_error;
    case EFBIG:
        return ReasonCause::file_too_large;
    case EBUSY:
    case ETXTBSY:
        return ReasonCause::busy;
    default:
        return ReasonCause::other;
    }
}
