#include "system/standard_streams.h"

#include <windows.h>

// The Windows file layer opens files by name only; CONIN$ and CONOUT$ are
// the console, not what standard input and output were redirected to.
const char* standard_input_path() { return nullptr; }
const char* standard_output_path() { return nullptr; }
const char* null_device_path() { return "NUL"; }

// Windows sets no locale variables; its users choose the display language.
const char* system_interface_language()
{
    return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_GERMAN ? "de" : "en";
}
