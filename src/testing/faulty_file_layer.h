// One file layer for the tests that makes the system's calls except where
// the faults say otherwise, and notes the calls it sees.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "system/file_layer.h"

inline constexpr std::size_t UNLIMITED = std::numeric_limits<std::size_t>::max();

// What the faulty file layer does wrong; reset by each use of
// faulty_file_layer().
struct FileFaults {
    std::string path;                  // the file that the faults "of `path`" concern
    std::size_t read_budget = UNLIMITED;    // bytes all reads deliver before every read fails with EIO
    bool fail_path_reads = false;           // reads of `path` fail with EIO
    // Run once, between two reads, when the reads of `path` (on all its
    // descriptors) have delivered `change_after` bytes: a change made to the
    // file by someone else at that very point of the run.
    std::size_t change_after = UNLIMITED;
    std::function<void()> change;
    std::size_t path_bytes_read = 0;        // bytes the reads of `path` delivered, counted
    std::size_t write_budget = UNLIMITED;   // bytes all writes accept before every write fails with ENOSPC
    std::size_t largest_write = UNLIMITED;  // a write takes at most this many bytes
    int existing_open_errno = 0;       // nonzero: opening an existing file fails so
    int creating_open_errno = 0;       // nonzero: making a file (named or not) fails so
    int anonymous_open_errno = 0;      // nonzero: making a file without a name fails so
    bool refuse_writing_path = false;  // opening `path` for writing fails with EROFS
    bool path_not_regular = false;     // fstat shows `path` as a character device
    bool close_fails = false;          // every close fails with EIO (the descriptor is gone)
    bool fail_close_written = false;   // closing a file opened for writing fails with EIO
    int rename_errno = 0;              // nonzero: every rename fails so
    int signal_at_rename = 0;          // nonzero: rename raises this signal first
    bool lseek_fails = false;          // every seek fails with ESPIPE
    bool fdatasync_fails = false;      // every fdatasync fails with EIO
    bool linkat_fails = false;         // every linkat fails with EIO
    int writes_to_path = 0;            // writes made to `path`, counted
    int writes = 0;                    // writes made to any file, counted
    // Every call seen, in order, as "call" or "call kind"; a run of writes
    // counts once.
    std::vector<std::string> calls;
    std::vector<unsigned> created_modes;  // the mode of each named file made
    // Called before each call is made, with its name as in `calls` (each
    // write, and "read" for each read, too), so that a test can change the
    // file system at that very step, as another process could.
    std::function<void(std::string_view call)> before_call;
};

// The faulty layer, its faults reset to none.
const FileLayer& faulty_file_layer();
FileFaults& faults();
