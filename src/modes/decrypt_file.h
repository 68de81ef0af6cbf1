// Mode -d. Prints nothing: it returns its outcome and tells its progress
// through `events`.
#pragma once

#include <optional>

#include "format/plain_path.h"
#include "modes/outcome.h"
#include "modes/run_events.h"
#include "system/file_layer.h"

// Restores the plain file from the crypted file and checks its CRC-32 on
// the bytes as they are written. A header that no encryption could have
// written (see header_is_well_formed) is refused before anything is made.
// With a wrong CRC-32 an existing plain file is kept as it was
// (decrypted_crc_wrong_kept); a new one, or one written in place, is left as
// written (decrypted_crc_wrong). An
// empty `plain_path` is filled with the name stored in the crypted file (its
// last part only, so the file lands in the current folder); a last part that
// usable_plain_name refuses is refused as a plain file that cannot be opened.
// Once the header is decrypted, every outcome of a run so named carries the
// stored name. A stored name never replaces or writes through anything: no
// link is followed, and when a file, folder or link has it already, or gets
// it while the plain file is written, the run ends with plain_file_exists
// (before anything is written, or with the output removed).
// The crypted file is only read, once from start to end, so one the user may
// not change decrypts too, and so does a pipe, standard input or a FIFO. A
// plain path naming the crypted file, the key file or `parameter_file` (the
// run's parameter file, when it is a regular file) is refused; on any failure
// the plain path keeps what it held. The key material is read before the
// body; a key file that ends before its length or changes meanwhile is
// key_file_changed, and a regular crypted file whose size or change time
// differs when the body is done, or that was not read to its size, is
// crypted_file_changed: nothing is committed. Notice::working comes once every check
// has passed and the plain file is open. The header and the body each have a
// cipher of their own, wiped on every way out. A given `plain_path` replaces
// what has its name, unless `given_path` is IfTargetExists::fail: then it is
// kept as a stored name keeps it (plain_file_exists, also when it comes
// while the plain file is written).
ModeOutcome decrypt_file(const char* crypted_path, const char* key_path, PlainPath& plain_path,
                         RunEvents& events, const FileLayer& files = system_file_layer(),
                         const std::optional<FileIdentity>& parameter_file = std::nullopt,
                         OutputFile::IfTargetExists given_path = OutputFile::IfTargetExists::replace);
