// The entry point of the orvan program.
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/orvan_language.h"
#include "driver/orvan_program.h"
#include "system/secret_memory.h"
#include "system/standard_streams.h"
#include "system/terminal.h"

int main(int argc, char** argv)
{
    // Called before the arguments are copied and anything else is set up.
    keep_memory_private();
    // With argc 0 there is no program name to skip, and the range must be empty instead of
    // starting behind its end.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const OrvanLanguage language =
        language_of_locale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"),
                           system_interface_language());
    return run_orvan(arguments, language, ask_on_terminal, standard_error_is_a_terminal());
}
