#include "system/standard_streams.h"

// The file layer writes a descriptor path in place, at its offset.
const char* standard_input_path() { return "/dev/stdin"; }
const char* standard_output_path() { return "/dev/stdout"; }
const char* null_device_path() { return "/dev/null"; }
const char* system_interface_language() { return nullptr; }
