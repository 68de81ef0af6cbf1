// The entry point of one edition; ORVAN_EDITION_TEXT names its catalogue,
// and the program is linked with the random source of its encryption and
// the clock of its progress line.
#include <cstddef>
#include <cstdio>
#include <span>

#include "driver/driver.h"
#include "driver/program_clock.h"
#include "driver/program_random_source.h"
#include "messages/messages.h"
#include "system/secret_memory.h"
#include "system/terminal.h"

int main(int argc, char** argv)
{
    keep_memory_private();
    const Console console{stdout, ORVAN_EDITION_TEXT, standard_error_is_a_terminal() ? stderr : nullptr};
    return run_driver(std::span<char* const>(argv, static_cast<std::size_t>(argc)), console,
                      system_file_layer(), ask_on_terminal, ask_shown_on_terminal, program_random_source(),
                      program_clock());
}
