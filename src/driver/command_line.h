// The command-line scan.
#pragma once

#include <span>

#include "driver/overlong_values.h"
#include "driver/run_parameters.h"

// Takes the switches from `arguments` (the program's own name not among
// them) into `parameters`, the last switch of each kind winning. A switch
// starts with '-', or is a slash form (switch_selector): where paths may
// start with '/', only one of two characters. A value
// switch takes the next argument whatever it looks like; as the last argument
// it takes nothing and ends the scan. An unrecognised argument sets the status
// to 11 and the scan goes on. A value too long for its field leaves the field
// empty and is marked in `overlong`; a later value that fits clears the mark.
// An argument taken as the authentication is blanked in place (blank_argument)
// once it has been copied, whether it fitted or not. An argument that is
// exactly `--help`, `/?` or `--version`, where a switch stands, is no
// unrecognised argument: the first of them is kept in `parameters.info`. Prints nothing.
void scan_command_line(std::span<char* const> arguments, RunParameters& parameters,
                       OverlongValues& overlong);
