// The entry point of one edition; ORVAN_EDITION_TEXT names its catalogue.
#include <cstddef>
#include <cstdio>
#include <span>

#include "cipher/secret_memory.h"
#include "driver/driver.h"
#include "driver/messages.h"

int main(int argc, char** argv)
{
    keep_memory_private();
    const Console console{stdout, ORVAN_EDITION_TEXT};
    return run_driver(std::span<char* const>(argv, static_cast<std::size_t>(argc)), console);
}
