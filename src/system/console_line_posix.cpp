#include "system/console_line.h"

void write_console_line(std::FILE* out, std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    // Each line is out as soon as it is said, also into a file or a pipe,
    // which would otherwise hold it until the run ends (or lose it when the
    // run is killed).
    std::fflush(out);
}
