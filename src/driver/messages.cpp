#include "driver/messages.h"

#include <cstdarg>

void say_formatted(const Console& console, Message id, ...)
{
    std::va_list values;
    va_start(values, id);
    std::vfprintf(console.out, console.catalogue(id), values);
    va_end(values);
    std::fputc('\n', console.out);
    // Each line is out as soon as it is said, also into a file or a pipe,
    // which would otherwise hold it until the run ends (or lose it when the
    // run is killed).
    std::fflush(console.out);
}
