#include "messages/messages.h"

#include <cstdarg>
#include <string>

#include "system/console_line.h"

void say_formatted(const Console& console, Message id, ...)
{
    std::va_list values;
    va_start(values, id);
    std::va_list counted;
    va_copy(counted, values);
    const int length = std::vsnprintf(nullptr, 0, console.catalogue(id), counted);
    va_end(counted);
    // The line is formatted whole first: a console takes it in one piece.
    std::string line(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    std::vsnprintf(line.data(), line.size() + 1, console.catalogue(id), values);
    va_end(values);
    write_console_line(console.out, line);
}
