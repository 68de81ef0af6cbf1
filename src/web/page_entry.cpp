// The page's way into the programs' driver: the worker calls orvan_page_run
// with the arguments a program would get, over the files it has mounted.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>

#include <emscripten/emscripten.h>

#include "driver/driver.h"
#include "messages/messages.h"
#include "web/page_outcome.h"

// Runs the driver of the German (`german` not 0) or English edition on
// `argv` (argc entries, the program's name first; the authentication among
// them is blanked in place), prints its lines to standard output once it is
// done and returns its PageOutcome; -1 when the lines could not be kept.
// A decryption whose header decrypted leaves the name stored there in
// `stored_name` (`capacity` bytes, ended by a zero byte, cut to fit); it is
// empty otherwise.
extern "C" EMSCRIPTEN_KEEPALIVE int orvan_page_run(int german, int argc, char** argv, char* stored_name,
                                                   int capacity)
{
    stored_name[0] = '\0';
    char* printed = nullptr;
    std::size_t printed_length = 0;
    std::FILE* lines = open_memstream(&printed, &printed_length);
    if (lines == nullptr) {
        return -1;
    }
    const Console console{lines, german != 0 ? german_text : english_text};
    const DriverRun run = run_driver_with_outcome(std::span<char* const>(argv, static_cast<std::size_t>(argc)), console);
    std::fclose(lines);
    std::fwrite(printed, 1, printed_length, stdout);
    std::fflush(stdout);
    std::free(printed);
    if (run.mode && run.mode->header_stored_name) {
        const std::string& name = *run.mode->header_stored_name;
        const std::size_t length = std::min(name.size(), static_cast<std::size_t>(capacity) - 1);
        std::copy_n(name.begin(), length, stored_name);
        stored_name[length] = '\0';
    }
    return static_cast<int>(page_outcome_of(run.mode));
}
