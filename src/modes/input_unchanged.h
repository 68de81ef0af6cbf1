// Whether an input stayed as it was while a run read it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "system/file_layer.h"

// True when `file` is as it was when the run began, `at_start` being its
// version then: the same version now, and each pass over it (`passes`, the
// bytes each read from start to end) as long as it was. A file that had no
// version at the start (a pipe, a device) has nothing to compare: true.
inline bool input_unchanged(const InputFile& file, const std::optional<InputFile::Version>& at_start,
                            std::initializer_list<std::uint64_t> passes = {})
{
    if (!at_start) {
        return true;
    }
    if (file.version() != at_start) {
        return false;
    }
    for (const std::uint64_t bytes : passes) {
        if (bytes != at_start->size) {
            return false;
        }
    }
    return true;
}
