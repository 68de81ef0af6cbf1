// A console whose output a test or a fuzz target reads back: a stream into
// memory, or on Windows, which has none, a temporary file.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "messages/messages.h"
#include "testing/temporary_stream_testing.h"

class CapturedConsole {
public:
    explicit CapturedConsole(Catalogue catalogue = english_text) : catalogue_(catalogue)
    {
#ifdef _WIN32
        stream_ = private_temporary_stream();
#else
        stream_ = open_memstream(&buffer_, &size_);
#endif
        if (stream_ == nullptr) {
            throw std::runtime_error("cannot make a stream for the console");
        }
    }
    ~CapturedConsole()
    {
        std::fclose(stream_);
        std::free(buffer_);
    }
    CapturedConsole(const CapturedConsole&) = delete;
    CapturedConsole& operator=(const CapturedConsole&) = delete;

    Console console() const { return Console{stream_, catalogue_}; }

    // Everything written so far.
    std::string text() const
    {
        std::fflush(stream_);
#ifdef _WIN32
        const long end = std::ftell(stream_);
        std::string all(static_cast<std::size_t>(end), '\0');
        std::rewind(stream_);
        const std::size_t got = std::fread(all.data(), 1, all.size(), stream_);
        all.resize(got);
        std::fseek(stream_, 0, SEEK_END);
        return all;
#else
        return std::string(buffer_, size_);
#endif
    }

    // The text of `id` in this edition, as one printed line.
    std::string line(Message id) const { return std::string(catalogue_(id)) + "\n"; }

private:
    std::FILE* stream_ = nullptr;
    Catalogue catalogue_;
    char* buffer_ = nullptr;  // the stream's memory, where there is one
    std::size_t size_ = 0;
};
