// The operating system's part of the file layer: the few steps whose form
// differs between systems. Each system has one source file that defines all
// of them (platform_files_posix.cpp; the build picks it), together with the
// functions of system_calls.h. Every call that opens, reads, writes, syncs,
// renames, links, removes or closes a file goes through the FileLayer given,
// so tests can fail any of them. What only looks (at a name: stat, lstat,
// fstatat, readlink, on Windows a handle opened with no access right for the
// file's identity; at a descriptor: isatty, fcntl F_GETFL, on Windows
// GetFileType, GetConsoleMode; at the umask) asks the system itself, and so
// does the removal of temporary files when a signal or a console event ends
// the program, which may call nothing but the system. A "handle" is what the
// FileLayer's open returns: a descriptor, -1 for none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "system/file_layer.h"
#include "system/result.h"

// Whether the system keeps a file of the name `name` (one part, no folder)
// as a file of that name in its folder: always on POSIX systems; on Windows
// not for names it would take for a device (CON, PRN, AUX, NUL, COM0-COM9,
// LPT0-LPT9, CONIN$, CONOUT$, also with an extension, in any case), names that end with a dot
// or a blank (which it drops), names with < > " | ? * or a control
// character, or bytes that are not UTF-8.
bool system_holds_name(std::string_view name);

// Whether a path of this system may start with '/': true on POSIX systems,
// false on Windows, whose command lines have always taken "/e" and "/encrypt"
// for switches.
bool paths_start_with_slash();

// Opens an existing file for reading and returns its handle; never creates
// or truncates. With `without_waiting`, a FIFO opens at once instead of
// waiting for its writer (for a caller that refuses it anyway).
Result<int> open_for_reading(const FileLayer& files, const char* path, bool without_waiting);

// Whether the open file `handle`, of the kind `info` tells, gives the same
// bytes when read again from a position: not a FIFO or pipe, a socket, or a
// terminal (console), whose bytes come once, if ever.
bool readable_by_position(const FileLayer& files, int handle, const struct stat& info);

// The identity of an open file; nothing when the system cannot tell it.
std::optional<FileIdentity> identity_of_handle(const FileLayer& files, int handle);

// When the open file `handle`, which `info` describes, last changed (its
// bytes or its entry), in the system's own unit; nothing where the system
// does not tell.
std::optional<std::int64_t> change_time_of(int handle, const struct stat& info);

// What an output path finally names, its links followed.
struct OutputTarget {
    // A pipe, socket, terminal or device, opened for writing, or an open
    // descriptor that the path names: written in place. -1 for the other
    // kind of target.
    int in_place = -1;
    // For `in_place`: a regular file open for writing without appending,
    // which an output can go back into.
    bool rewritable = false;
    // Otherwise: the folder of the regular file to replace, or of the
    // missing file to make, at the end of the link chain (its handle is the
    // caller's to close with close_folder), and that file's name in it.
    OutputFolder folder;
    std::string name;
    bool exists = false;
    // The permission bits to keep: those of a replaced regular file that
    // belongs to the running user. A file of another owner lends nothing.
    std::optional<unsigned> kept_bits;
};

// Classifies `target` by what it finally opens. A path that names one of
// the process's open descriptors as written (/dev/stdout, /dev/fd/N), or
// reaches one through links the link rule lets pass, is that descriptor,
// duplicated (nothing when it is not open for writing). Where the system
// has links, each part of the path is looked up in the folder found before
// it, and a link in a folder that a user other than the running user and
// root may write is followed only when it belongs to the running user or
// to the folder's owner; a FIFO, socket or device found there is written in
// place only when it is the running user's or root's. With `new_name`, a
// link as the last part is not followed, and anything having that name
// refuses the target. Nothing for an empty path, a path ending in a
// separator, a directory, a missing folder, an existing file that refuses
// opening for writing, a link chain that loops or a link that cannot be
// read, and a link or FIFO that the rules above refuse.
std::optional<OutputTarget> resolve_output(const FileLayer& files, const char* target, bool new_name);

// Closes the folder of an OutputTarget.
void close_folder(const FileLayer& files, const OutputFolder& folder);

// `bits` less the process's umask.
unsigned less_umask(unsigned bits);

// The handle of a new, empty file without a name in `folder`, open for
// writing, with `bits` less the umask. Fails with EOPNOTSUPP when the system
// or file system refuses such files there (the caller falls back to a named
// temporary file), else with why the folder refuses a new file.
Result<int> open_anonymous(const FileLayer& files, const OutputFolder& folder, unsigned bits);

// A file made by create_named_temporary: its handle, and its slot in the
// signal-cleanup registry for release_temporary_name().
struct NamedTemporary {
    int handle;
    int guard;
};

// Creates the new file `name` (which must not exist) in `folder` for
// writing, readable and writable by its owner alone until the caller sets
// its bits, and enters its name into the signal-cleanup registry. Fails
// with EEXIST when a file of that name exists, with EMFILE when the registry
// has no free slot. No moment exists at which the file has its name but no
// slot.
Result<NamedTemporary> create_named_temporary(const FileLayer& files, const OutputFolder& folder,
                                              const std::string& name);

// Gives the anonymous file `handle` the name `name` (which must not exist)
// in `folder` and enters that name into the signal-cleanup registry, as
// above, returning its slot. Fails with EEXIST when a file of that name
// exists, with EMFILE when the registry has no free slot, with EOPNOTSUPP
// where the system has no anonymous files.
Result<int> name_anonymous(const FileLayer& files, int handle, const OutputFolder& folder,
                           const std::string& name);

// Removes the file `name` of `folder`.
void remove_name(const FileLayer& files, const OutputFolder& folder, const std::string& name);

// Whether anything has the name `name` in `folder`.
bool name_exists_in(const FileLayer& files, const OutputFolder& folder, const std::string& name);

// Takes a name out of the signal-cleanup registry, once it is renamed or
// removed. -1 is no slot and does nothing.
void release_temporary_name(int guard);

// Flushes the file's data, and what is needed to read it back, to the disk.
Result<void> flush_file_data(const FileLayer& files, int handle);

// Renames `from` over `to`, both names in `folder`, in one step: `to` names
// either its old file or the new one at every moment. Unless `replace`, it
// fails, changing nothing, when anything has the name `to` by then.
Result<void> rename_over(const FileLayer& files, const OutputFolder& folder, const std::string& from,
                         const std::string& to, bool replace);

// Flushes the folder's entries (the result of a rename) to the disk.
Result<void> flush_folder(const FileLayer& files, const OutputFolder& folder);
