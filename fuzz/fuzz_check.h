// How the fuzz targets report a broken invariant: print it and abort, which
// both libFuzzer and the replay programs count as a failure of that input.
#pragma once

#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : fuzz_failure(#condition, __FILE__, __LINE__))

[[noreturn]] void fuzz_failure(const char* condition, const char* file, int line);
