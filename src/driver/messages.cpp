#include "driver/messages.h"

#include <cstdarg>

void say_formatted(const Console& console, Message id, ...)
{
    std::va_list values;
    va_start(values, id);
    std::vfprintf(console.out, console.catalogue(id), values);
    va_end(values);
    std::fputc('\n', console.out);
}
