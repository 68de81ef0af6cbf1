/*
 * Writes the failed condition and its place to standard error, then aborts.
 */
#include "fuzz_check.h"

#include <cstdio>
#include <cstdlib>

void fuzz_failure(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    std::abort();
}
