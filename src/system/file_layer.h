// The file layer: every open, read, write, flush, rename and close of the
// working modes goes through a FileLayer, so that tests can make any one of
// them fail. On top of it: InputFile (buffered reading) and OutputFile (the
// output rule: a complete new file or no change at all). What differs between
// operating systems lives in system_calls.h and platform_files.h; this part
// holds none of it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "system/result.h"
#include "system/system_calls.h"

// True when `path` names one of `files` (entries that are nothing name no
// file); false also when no file is at `path`. Looks the path up once.
bool names_one_of(const char* path, std::initializer_list<std::optional<FileIdentity>> files);

// An open file read through a buffer. Closed when destroyed.
class InputFile {
public:
    // What a caller can read: anything, or only a file read by position (no
    // FIFO, socket or terminal, whose bytes come once and may never come).
    enum class Accept { any_file, by_position };

    // Opens an existing file for reading, as the run's file `role`, which
    // every failure of a step on it carries. An empty path fails (ENOENT),
    // and so does a directory (EISDIR), which holds no bytes to read, and a
    // file that `accept` excludes (error number 0: the system gave none).
    // Unless any file is accepted, the open does not wait: a FIFO is refused
    // at once, not after its writer has come.
    static Result<InputFile> open(const FileLayer& files, const char* path, Accept accept = Accept::any_file,
                                  FileRole role = FileRole::none);

    // Fills `buffer` as far as the file goes and returns the byte count,
    // short of the buffer only at the end of the file; or the failure of a
    // read, the bytes it had read before then counted as unread. Once a read
    // has failed, every later read and seek fails with it, so that no byte
    // after a lost one is taken for the next.
    Result<std::size_t> read(std::span<std::uint8_t> buffer);

    // The bytes read() and read_unbuffered() have handed over since the
    // file was opened, seeks or not.
    std::uint64_t delivered() const { return delivered_; }

    // Like read(), but straight into `buffer`, so that the bytes (key
    // material, say) are in no other memory. Only where nothing is buffered:
    // right after open() or seek().
    Result<std::size_t> read_unbuffered(std::span<std::uint8_t> buffer);

    // Moves to an absolute position; fails when the file cannot seek there,
    // and then as read() does after a failure.
    Result<void> seek(std::uint64_t position);

    // The size of a regular file, asked afresh at each call; nothing for a
    // device, FIFO or the like.
    std::optional<std::uint64_t> regular_size() const;

    // What tells a regular file as it is now from the same file changed:
    // its size and the moment of its last change, where the system tells
    // one. Asked afresh at each call; nothing for a device, FIFO or the
    // like, or when the system cannot tell.
    struct Version {
        std::uint64_t size;
        std::optional<std::int64_t> changed;
        friend bool operator==(const Version&, const Version&) = default;
    };
    std::optional<Version> version() const;

    // The file's identity as it was opened.
    FileIdentity identity() const { return identity_; }

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    InputFile(const InputFile&) = delete;
    ~InputFile();

private:
    InputFile(const FileLayer& files, int fd, FileIdentity identity, FileRole role);
    // One read from the system, repeated when a signal interrupts it; 0 at
    // the end.
    Result<std::size_t> read_once(std::uint8_t* target, std::size_t count);
    // Marks the file failed with the system's error number `number`.
    SystemError fail(int number);

    const FileLayer* files_;
    int fd_;
    FileIdentity identity_;
    FileRole role_;
    std::optional<SystemError> failure_;  // the failure every later step returns
    std::uint64_t delivered_ = 0;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::array<std::uint8_t, 1 << 16> buffer_;
};

// The folder an output is made in. On POSIX systems an open descriptor of
// it, taken once, so that every later step (the new file, its names, the
// rename, the flush) happens in that very folder even when a path to it is
// changed meanwhile; on Windows its path ("" for the current folder, else
// ending in a separator), and -1 as the handle.
struct OutputFolder {
    int handle = -1;
    std::string path;
};

// The permission bits a new output file starts from, before the umask.
enum class NewFileMode {
    shared,       // 0666: crypted and plain files
    private_key,  // 0600: key files, which are key material
};

// What a named temporary file's name holds after the target's name: it
// marks the part of an output that a killed run may leave.
inline constexpr const char* PARTIAL_OUTPUT_MARK = ".orvan-partial-";

// A file being written by the output rule. A path that names an open
// descriptor (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, also
// through links that the link rule lets pass) is that descriptor, written in
// place at its offset and with its flags, whatever file it is open on. Any
// other path is followed through its links to what it finally names, one
// part at a time (see resolve_output in platform_files.h for the rule on
// links and FIFOs in folders that others may write). A pipe, socket,
// terminal or device there is written in place, without truncation, and
// never renamed. A regular file,
// or no file, is replaced: the output is written as a file without a name in
// the folder of the link chain's end where the system allows it, else under
// the temporary name ".<name>.orvan-partial-XXXXXX" (XXXXXX six random
// letters or digits) there; commit() flushes it to the disk, gives it that temporary name,
// renames it over the target and flushes the folder. The folder is opened
// once, when the output is created, and every later step happens in it. While a long output is
// written, what has been written is flushed on a second thread every 8 MiB,
// so that the flush at commit() waits only for the rest; a failure of any of
// these flushes fails commit(). Until then, and if
// anything fails, the target is untouched and no temporary file is left, even
// when the program is ended by a signal (any whose default action ends the
// process and that was not ignored when the program started: the temporary
// name is removed and the signal's own action follows); a file without a
// name leaves nothing even after SIGKILL, a named one stays after SIGKILL
// or a power cut, its name telling what it is. The links of the chain
// stay. A new file gets the NewFileMode's bits less the umask; a replaced
// regular file of the running user keeps its permission bits (0777 part;
// owner and set-id bits are not carried over), one of another owner gets
// the bits of a new file. A named temporary file is readable by its owner
// alone until commit() gives it those bits.
class OutputFile {
public:
    // The output, as the run's file `role`, which every failure of a step on
    // it carries; fails when the target cannot be opened for writing: an
    // empty path, a path ending in '/', a directory, a missing folder, an
    // existing file that refuses opening for writing, a regular file whose
    // folder cannot be found, a folder where the output cannot be made, a
    // link chain that loops, a link or FIFO that another user may have
    // planted. With IfTargetExists::fail, a link as the target's last part is
    // not followed, anything (a file, a folder, a link) having the target's
    // name refuses it, and commit() fails with EEXIST, changing nothing, when
    // anything has that name by then.
    enum class IfTargetExists { replace, fail };
    static Result<OutputFile> create(const FileLayer& files, const char* target,
                                     NewFileMode mode = NewFileMode::shared,
                                     IfTargetExists if_exists = IfTargetExists::replace,
                                     FileRole role = FileRole::none);

    // Appends `bytes`. Fails once any write has failed (a short write counts
    // as a failure only when the rest cannot be written either): every later
    // write, overwrite_start and commit() then fails with that failure, and
    // no byte after a lost one is written.
    Result<void> write(std::span<const std::uint8_t> bytes);

    // Writes `bytes` over the first bytes.size() bytes of the output, which
    // must have been written already (a placeholder, say); later writes go on
    // at the end. Fails, with nothing written, for an output that cannot go
    // back (can_overwrite_start) or one shorter than `bytes` (error number
    // 0), and when the write fails (as write() does).
    Result<void> overwrite_start(std::span<const std::uint8_t> bytes);

    // True unless the output is written in place into something that cannot
    // go back to where the output began: a pipe, socket, terminal or device,
    // or a descriptor opened for appending. A regular file behind a
    // descriptor path goes back to the offset of the output's first byte.
    bool can_overwrite_start() const { return !written_in_place() || rewritable_in_place_; }

    // Writes out the buffer and puts the file in place as described above.
    // Fails, with the first step that failed, when any of it failed: the
    // target is then as it was before create() and no temporary file is left. Once the new file has its
    // place, a failed flush of the folder is not reported, since the target
    // can no longer be returned to what it was. Call it once; writes after
    // it fail.
    Result<void> commit();

    // True for a target that is not a regular file (a device, a pipe, a
    // socket, a terminal): it is written in place and cannot be read back by
    // its name afterwards.
    bool written_in_place() const { return final_name_.empty(); }

    // True when commit() would replace a file: one stood at the target when
    // the output was created, or stands there now.
    bool replaces_a_file() const;

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    // Without a successful commit(): closes and removes the temporary file.
    ~OutputFile();

private:
    struct FlushAhead;

    OutputFile(const FileLayer& files, int fd, std::string final_name, FileRole role);
    Result<void> flush();
    // Marks the output failed with the system's error number `number`,
    // unless it has failed before; returns the first failure.
    SystemError fail(int number);
    void start_flush_ahead();
    Result<void> finish_flush_ahead();
    Result<void> give_temporary_name();
    std::string next_temporary_name();
    void discard();

    const FileLayer* files_;
    int fd_;
    FileRole role_;
    std::optional<SystemError> failure_;  // the failure every later step returns
    bool target_existed_ = false;
    bool rewritable_in_place_ = false;
    std::uint64_t start_ = 0;  // where the output's first byte went
    bool replace_ = true;         // whether commit() may replace what has the target's name
    std::optional<unsigned> bits_at_commit_;  // the bits a named temporary file gets at commit()
    std::string final_name_;      // what commit() renames to; empty when written in place
    OutputFolder folder_;         // the folder of final_name_, held open
    std::string temporary_name_;  // the file's temporary name in folder_, once it has one
    int guard_ = -1;              // the signal-cleanup slot that holds temporary_name_
    std::uint64_t name_state_ = 0;
    std::uint64_t handed_over_ = 0;  // bytes given to the system so far
    std::uint64_t flushed_ahead_to_ = 0;  // handed_over_ when the last flush ahead began
    std::unique_ptr<FlushAhead> flush_ahead_;  // made at the first flush ahead
    std::size_t used_ = 0;
    std::array<std::uint8_t, 1 << 16> buffer_;
};
