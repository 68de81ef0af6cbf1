// Asking before -m replaces a key file: every file crypted with the old one
// would be lost with it.
#pragma once

#include <optional>

#include "messages/messages.h"
#include "system/file_layer.h"
#include "system/terminal.h"

// Whether -m may go on with `key_path`. When a regular file stands there
// (`parameter_file` aside, which -m refuses anyway), asks once through `ask`
// whether to replace it: false unless the answer starts with the edition's
// letter for yes (y, j; either case). Without a terminal to ask on, true, as
// scripts rely on. Prints nothing on the console.
bool key_file_may_be_replaced(const char* key_path, AskShown ask, const Console& console,
                              const FileLayer& files, const std::optional<FileIdentity>& parameter_file);
