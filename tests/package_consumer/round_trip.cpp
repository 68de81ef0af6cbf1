// Uses the installed library as any program would: makes a key file,
// encrypts a file, reads its header, and decrypts it under its stored name;
// with --stream, decrypts the crypted file on standard input instead.
// Prints what each call came to; ends with 0 only when all went well.
#include <orvan/orvan.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Binary mode keeps every byte as stored, so comparing two results compares the files exactly; a
// file that cannot be opened yields an empty string.
std::string contents(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Hands the success flag back so that callers can fold it into their own; they put this call to
// the left of && so the line is printed even after an earlier step has failed.
bool report(const char* what, const orvan::Result& result)
{
    std::printf("%s: %s (outcome %d, error %d)\n", what, result.succeeded() ? "ok" : "failed",
                static_cast<int>(result.outcome), result.error_number);
    return result.succeeded();
}

}  // namespace

int main(int argc, char** argv)
{
    // Needs office.key and original.txt in the working directory, both of which a run without
    // arguments leaves behind.
    if (argc == 2 && std::strcmp(argv[1], "--stream") == 0) {
        const orvan::Result streamed = orvan::decrypt_file("/dev/stdin", "office.key", "streamed.txt");
        return report("decrypt from standard input", streamed) && contents("streamed.txt") == contents("original.txt")
                   ? 0
                   : 1;
    }
    std::string authentication = "a text only its owner knows";
    bool ok = report("make_key_file", orvan::make_key_file(authentication, "office.key", 4000));
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before encrypt_file reads it.
        std::ofstream("letter.txt", std::ios::binary) << "Dear reader,\nthis letter went through the library.\n";
    }
    ok = report("encrypt_file", orvan::encrypt_file("letter.txt", "letter.cry", "office.key")) && ok;
    const orvan::HeaderResult read = orvan::read_header("letter.cry", "office.key");
    if (read.header) {
        std::printf("header: name %s, key material at %lu and %lu, CRC-32 %08lX, body from byte %lu\n",
                    read.header->stored_name.c_str(), static_cast<unsigned long>(read.header->mix_offset),
                    static_cast<unsigned long>(read.header->wheel_offset),
                    static_cast<unsigned long>(read.header->plain_crc),
                    static_cast<unsigned long>(read.header->body_offset));
    }
    // Testing the outcome first keeps the header from being dereferenced after any other outcome;
    // 4000 matches the length given to make_key_file.
    ok = read.outcome == orvan::Outcome::header_read && read.header->stored_name == "letter.txt" &&
         read.header->key_length_needed <= 4000 && ok;
    // Moving the plain file away frees its name, so a letter.txt found afterwards comes from
    // decryption, and keeps the source bytes for comparison.
    std::rename("letter.txt", "original.txt");
    const orvan::Result decrypted = orvan::decrypt_file("letter.cry", "office.key");
    ok = report("decrypt_file", decrypted) && ok;
    std::printf("stored name: %s\n", decrypted.stored_name ? decrypted.stored_name->c_str() : "(none)");
    ok = ok && contents("letter.txt") == contents("original.txt");
    std::printf("%s\n", ok ? "round trip: same bytes" : "round trip: FAILED");
    return ok ? 0 : 1;
}
