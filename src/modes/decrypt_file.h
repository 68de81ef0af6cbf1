// Mode -d. Reports its outcome only through its messages; the driver decides
// the exit status.
#pragma once

#include <optional>

#include "format/plain_path.h"
#include "messages/messages.h"
#include "system/file_layer.h"

// Restores the plain file from the crypted file and checks its CRC-32 on
// the bytes as they are written. A header that no encryption could have
// written (see header_is_well_formed) is refused before anything is made.
// With a wrong CRC-32 an existing plain file is kept as it was (and says
// so); a new one, or one written in place, is left as written. An
// empty `plain_path` is filled with the name stored in the crypted file (its
// last part only, so the file lands in the current folder); a last part that
// usable_plain_name refuses is refused as a plain file that cannot be opened,
// and the stored name is shown (shown_name) in a line of its own. A stored
// name never replaces anything: when a file, folder or link has it already,
// or gets it while the plain file is written, the run is refused (before
// anything is written, with a message that names it) or fails.
// The crypted file is only read, once from start to end, so one the user may
// not change decrypts too, and so does a pipe, standard input or a FIFO. A
// plain path naming the crypted file, the key file or `parameter_file` (the
// run's parameter file, when it is a regular file) is refused; on any failure
// the plain path keeps what it held. The cipher state is wiped on every way
// out.
void decrypt_file(const char* crypted_path, const char* key_path, PlainPath& plain_path,
                  const Console& console, const FileLayer& files = system_file_layer(),
                  const std::optional<FileIdentity>& parameter_file = std::nullopt);
