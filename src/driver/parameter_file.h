// Reading the parameter file: entries that fill what the command line left
// empty.
#pragma once

#include <cstddef>

#include "driver/overlong_values.h"
#include "driver/run_parameters.h"
#include "system/file_layer.h"

// One read takes the bytes up to and including the next line feed, but no
// more than this: an entry's three leading characters, the longest path and
// its CR LF. The rest of a longer line is skipped; an entry of a, k, c, f or
// l on such a line is refused as too long, any other line counts by its
// first read.
inline constexpr std::size_t LINE_READ_MOST_BYTES = 3 + PATH_MOST_BYTES + 1;

// The most characters of the value of an `l` entry.
inline constexpr std::size_t LENGTH_ENTRY_MOST_CHARACTERS = 19;

// Reads `file` to its end, or to its first failed read, as UTF-8 (see
// ParameterText: a byte-order mark is skipped, UTF-16 converted), and lets each line's
// entry fill its field while that field is empty, so the first entry of each
// kind wins. A mode entry that takes effect sets the status to 12. A line
// holding Ctrl-Z anywhere, and any line naming no entry, is ignored. A value
// too long for the field it would fill, or on a line longer than one read,
// is marked in `overlong` and the field stays empty; so is a value holding
// a zero byte. False, once PARAMETER_FILE_MOST_BYTES have been read, for a
// file that goes on past them: no real parameter file is that long, and one
// without an end (/dev/zero) would be read for ever. Prints nothing.
bool read_parameter_file(InputFile& file, RunParameters& parameters, OverlongValues& overlong);
