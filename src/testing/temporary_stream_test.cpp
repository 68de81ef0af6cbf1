// Run in several copies at once (tests/concurrent_copies.py): each makes
// many private temporary streams and reads back what it wrote into each, so
// a stream that another process was given too shows as a foreign or a cut
// content, and one that could not be made as a failure.
#include <cstdio>
#include <string>

#include "testing/temporary_stream_testing.h"

int main(int argc, char** argv)
{
    const std::string copy = argc > 1 ? argv[1] : "";
    int failures = 0;
    for (int round = 0; round < 1000; ++round) {
        std::FILE* stream = private_temporary_stream();
        if (stream == nullptr) {
            ++failures;
            continue;
        }
        const std::string written = "copy " + copy + ", round " + std::to_string(round);
        std::fputs(written.c_str(), stream);
        std::fflush(stream);
        std::rewind(stream);
        std::string read(written.size() + 1, '\0');
        read.resize(std::fread(read.data(), 1, read.size(), stream));
        if (read != written) {
            ++failures;
        }
        std::fclose(stream);
    }
    if (failures != 0) {
        std::printf("copy %s: %d of 1000 streams failed\n", copy.c_str(), failures);
    }
    return failures == 0 ? 0 : 1;
}
