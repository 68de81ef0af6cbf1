// Mode -d. Reports its outcome only through its messages; the driver decides
// the exit status.
#pragma once

#include "driver/messages.h"
#include "fileops/file_layer.h"
#include "fileops/plain_path.h"

// Restores the plain file from the crypted file and checks its CRC-32. An
// empty `plain_path` is filled with the name stored in the crypted file (its
// last part only, so the file lands in the current folder). The crypted file
// is never changed.
void decrypt_file(const char* crypted_path, const char* key_path, PlainPath& plain_path,
                  const Console& console, const FileLayer& files = system_file_layer());
