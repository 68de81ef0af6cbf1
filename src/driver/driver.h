// The driver: from the arguments and the parameter file to one working mode.
#pragma once

#include <span>

#include "driver/messages.h"
#include "fileops/file_layer.h"

// Runs the program on `args` (its own name first) and returns the exit
// status: 11, 12 or 14.
int run_driver(std::span<const char* const> args, const Console& console,
               const FileLayer& files = system_file_layer());
