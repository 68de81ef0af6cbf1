/*
 * Defines a function with an empty body, so calling it has no effect.
 */
#include "fileops/make_key_file.h"

void make_key_file(const char*, const char*, std::uint32_t, const Console&, const FileLayer&) {}
