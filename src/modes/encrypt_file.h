// Mode -e. Prints nothing: it returns its outcome and tells its progress
// through `events`.
#pragma once

#include <optional>

#include "modes/outcome.h"
#include "modes/run_events.h"
#include "system/file_layer.h"
#include "system/random_source.h"

// Turns the plain file into a crypted file with key material from the key
// file; the header stores base_name of the plain path, no folder of it. The
// plain file is read once, so a pipe or a FIFO will do, unless the
// crypted file is written in place (a pipe, a device): its header comes
// first then, and the plain file must be a regular file, read twice. On any
// failure the crypted path keeps what it held before: a stored name over 255
// characters, a plain file that cannot be read twice when it must be
// (refused as one that cannot be opened), a crypted path naming the plain
// file, the key file or `parameter_file` (the run's parameter file, when it
// is a regular file), a key file under 1376 bytes, a `random` source that
// fails (before a byte is written), and any read, write or close failure
// each end the run with their Outcome. The key material of the header and of
// the body is read once, before the body: a key file that ends before its
// length or changes meanwhile is key_file_changed. A plain file whose size
// or change time differs when the body is done from what it was when it was
// opened, or whose passes read a number of bytes other than its size, is
// plain_file_changed, and nothing is committed.
// Notice::working comes once every
// check has passed; Notice::crc_file_not_opened when a plain file read
// twice cannot be read for its CRC-32 (the header gets 1, and the run goes
// on). The two offsets into the key file come from `random`. The header and
// the body each have a cipher of their own, wiped on every way out.
ModeOutcome encrypt_file(const char* plain_path, const char* crypted_path, const char* key_path,
                         RunEvents& events, const FileLayer& files = system_file_layer(),
                         const std::optional<FileIdentity>& parameter_file = std::nullopt,
                         const RandomSource& random = system_random_bytes);
