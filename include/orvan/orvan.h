// orvan's library: make a key file, encrypt a file with key material from
// a key file, decrypt it again, and read a crypted file's header. Each call
// is one whole run, as one run of the programs: it returns how the run
// ended and prints nothing. Paths are the system's; a path may name a pipe,
// a FIFO or a device (/dev/stdin, /dev/stdout) where the run reads a file
// once or writes one in place (see each call), so a stream will do there.
//
// What the library does to its process: a call that makes a file reads the
// umask by setting it and setting it back, so a file another thread makes
// in that moment may miss it (make one call at a time, or no files of your
// own meanwhile); and the first call that writes a file under a temporary
// name takes over every signal whose default action ends the program (but
// those ignored): its handler removes the temporary files of unfinished
// runs, stops any run from making another, and ends the program as the
// signal would. A signal that the program handles itself (but a fault's)
// goes to the program's handler instead, and nothing is removed: a program
// that catches one to go on (SIGUSR1, say) goes on with its runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace orvan {

// How a run ended. The refusals come before anything is written; on a
// failure of a file the output's path keeps what it held before the run.
enum class Outcome : std::uint8_t {
    // Successes.
    key_file_created,          // make_key_file
    file_encrypted,            // encrypt_file
    decrypted,                 // decrypt_file, and the CRC-32 matches
    decrypted_crc_wrong,       // decrypt_file: a new plain file, or one written in place, is left as written
    decrypted_crc_wrong_kept,  // decrypt_file: the file that stood at the plain path is kept as it was
    header_read,               // read_header

    // Refusals.
    authentication_missing,    // make_key_file with an empty authentication
    authentication_not_usable, // make_key_file: an authentication over 255 bytes or with a zero byte
    path_not_usable,           // a path over 4095 bytes or with a zero byte
    same_file,                 // an output path names an input
    stored_name_too_long,      // encrypt_file: the plain path's last part has over 255 bytes
    key_file_short_encrypt,    // encrypt_file: a key file under 1376 bytes
    key_file_short_decrypt,    // decrypt_file: a key file under Result::key_length_needed bytes
    wrong_key_or_damaged,      // decrypt_file, read_header: the header decrypts to noise
    plain_file_exists,         // decrypt_file: the stored name is taken (Result::stored_name tells it)
    random_numbers_not_drawn,  // encrypt_file: the system's random source failed

    // Failures of the files; Result::error_number tells the system's error
    // when it is known.
    plain_file_not_opened,
    plain_file_not_read,
    plain_file_not_written,
    crypted_file_not_opened,
    crypted_file_not_read,
    crypted_file_not_written,
    key_file_not_opened,  // make_key_file: the key file cannot be made
    key_file_not_read,
    key_file_not_written,

    // An input that changed while the run read it: nothing is made from it.
    plain_file_changed,    // encrypt_file: its size, change time or the bytes of a pass differ
    crypted_file_changed,  // decrypt_file: likewise, for a regular crypted file
    key_file_changed,      // the key file ends before its length, or changed while it was read
};

// Which of a run's files a system error concerns.
enum class File : std::uint8_t { plain, crypted, key };

struct Result {
    // The case alone, with no details.
    Result(Outcome what) noexcept : outcome(what) {}

    Outcome outcome;
    // decrypt_file without a plain path: the whole name stored in the
    // crypted file, once its header is decrypted.
    std::optional<std::string> stored_name;
    // key_file_short_decrypt: the length the key file needs, in bytes.
    std::uint32_t key_length_needed = 0;
    // A file that could not be opened, read or written: the system's error
    // number (an errno value; 0 when the system gave none) and which file.
    int error_number = 0;
    File error_file = File::plain;

    // True for key_file_created, file_encrypted and decrypted: the output
    // is complete and, for decrypted, matches its stored CRC-32.
    bool succeeded() const noexcept;
};

// What a run tells while it works. Each member does nothing unless
// overridden. A run calls them on the caller's thread, in order.
class Events {
public:
    enum class Notice : std::uint8_t {
        length_raised,        // make_key_file: a length under 2000 is raised to 2000
        working,              // every check passed and the long work begins
        crc_file_not_opened,  // encrypt_file: the plain file could not be read for its CRC-32; the header gets 1
    };

    virtual ~Events() = default;
    virtual void notice(Notice) {}
    // The bytes of the work start to flow: `total` bytes, when known.
    virtual void work_begins(std::optional<std::uint64_t> /*total*/) {}
    // `bytes` more are done; at most 64 KiB at a time.
    virtual void advance(std::uint64_t /*bytes*/) {}
    // The flow is over, whether it completed or failed.
    virtual void work_ends() {}
};

// The shortest key file made.
inline constexpr std::uint32_t KEY_FILE_MIN_LENGTH = 2000;
// The longest authentication, in bytes.
inline constexpr std::size_t AUTHENTICATION_MAX_LENGTH = 255;

// Writes a key file of `length` bytes (raised to KEY_FILE_MIN_LENGTH) that
// depends on the text `authentication` alone: the same text and length give
// the same file. The characters `authentication` holds are wiped before the
// call returns, and the string left empty, whatever the outcome. A failed
// write leaves the key path as it was; a new key file gets the permission
// bits 0600 less the umask, a replaced one keeps its own.
Result make_key_file(std::string& authentication, const std::string& key_path, std::uint32_t length,
                     Events* events = nullptr);

// Encrypts the plain file into the crypted file with key material from the
// key file at two offsets drawn from the system's random source; the header
// stores the plain path's last part. The plain file is read once, so a pipe
// or FIFO will do, unless the crypted path names a pipe or a device (written
// in place): the plain file must then be a regular file, read twice.
Result encrypt_file(const std::string& plain_path, const std::string& crypted_path, const std::string& key_path,
                    Events* events = nullptr);

// Decrypts the crypted file into the plain file and checks the CRC-32 of the
// bytes written. An empty `plain_path` takes the name stored in the crypted
// file (its last part, in the current folder), which never replaces an
// existing file. The crypted file is only read, once from start to end, so a
// pipe or FIFO will do.
Result decrypt_file(const std::string& crypted_path, const std::string& key_path,
                    const std::string& plain_path = std::string(), Events* events = nullptr);

// What a crypted file's header holds.
struct Header {
    std::string stored_name;        // the plain file's name, as it is stored (decrypt_file uses its last part)
    std::uint32_t mix_offset = 0;   // where the body's mix block starts in the key file
    std::uint32_t wheel_offset = 0; // where the body's wheel block starts in the key file
    std::uint32_t plain_crc = 0;    // the CRC-32 of the plain file
    std::uint32_t body_offset = 0;  // where the body starts in the crypted file: the header's length
    std::optional<std::uint64_t> body_length;  // the body's bytes, when the crypted file is a regular file
    std::uint32_t key_length_needed = 0;       // the shortest key file the body decrypts with
};

struct HeaderResult {
    // The case alone, with no header.
    HeaderResult(Outcome what) noexcept : outcome(what) {}

    // header_read, or why not: path_not_usable, crypted_file_not_opened,
    // crypted_file_not_read, key_file_not_opened, key_file_not_read,
    // wrong_key_or_damaged.
    Outcome outcome;
    std::optional<Header> header;  // when header_read
};

// Decrypts the header of the crypted file with the key file and checks it as
// decrypt_file does, without decrypting the body or writing anything: both
// files are only read, the crypted one up to the end of its header.
HeaderResult read_header(const std::string& crypted_path, const std::string& key_path);
}  // namespace orvan
