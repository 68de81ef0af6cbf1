// Mode -m. Prints nothing: it returns its outcome and tells its progress
// through `events`.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "modes/outcome.h"
#include "modes/run_events.h"
#include "system/file_layer.h"

// The shortest key file made; a shorter length (0 meaning none was given)
// is raised to it (Notice::length_raised).
inline constexpr std::uint32_t KEY_FILE_MIN_LENGTH = 2000;

// Writes a key file of `length` bytes (raised to 2000, as above) that is
// a function of the authentication text alone. An empty authentication
// touches no file; a key path naming `parameter_file` (the run's parameter
// file, when it is a regular file) is refused; a failed write leaves the key
// path as it was. A new key file gets 0600 less the umask; a replaced one
// keeps its permission bits. `authentication` holds the text, ended by a
// zero byte; all of it is wiped as soon as the text has been expanded,
// before the first byte of the key file is made. Notice::working comes once
// the key file is open. The key material and the ciphers are wiped on every
// way out.
ModeOutcome make_key_file(std::span<char> authentication, const char* key_path, std::uint32_t length,
                          RunEvents& events, const FileLayer& files = system_file_layer(),
                          const std::optional<FileIdentity>& parameter_file = std::nullopt);
