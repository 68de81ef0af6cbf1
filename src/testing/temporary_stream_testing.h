// A stream for tests to write into and read back: a new file that no other
// process can be given too, removed when it is closed. Nothing when it
// cannot be made.
#pragma once

#include <cstdio>

#ifdef _WIN32
#include <cerrno>
#include <filesystem>
#include <random>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#endif

inline std::FILE* private_temporary_stream()
{
#ifdef _WIN32
    // The C library's tmpfile() picks a name that it frees again before it
    // opens it, so two processes can end up with the same file, or one of
    // them with none; a file created exclusively under a random name cannot.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                           ("orvan-stream-" + std::to_string(random()) + std::to_string(random()));
        const int fd = ::_wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY,
                                _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            std::FILE* stream = ::_fdopen(fd, "w+b");
            if (stream == nullptr) {
                ::_close(fd);
            }
            return stream;
        }
        if (errno != EEXIST) {
            return nullptr;
        }
    }
    return nullptr;
#else
    return std::tmpfile();
#endif
}
