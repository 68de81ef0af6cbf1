// The orvan program's English texts.
#include "driver/orvan_texts.h"

// Maps each text's id to an English string literal, which stays valid for the whole run and must
// not be freed or changed. Many texts are patterns: the caller fills each %s in the order in which
// it stands, so number and order of the placeholders are part of the contract with the callers.
// Every placeholder is %s, even where a number belongs, so numbers have to be turned into text
// first. No text ends with a line break, not even the help pages; whoever prints one adds it.
const char* orvan_english_text(OrvanText id)
{
    // There is no default case, so a compiler that checks switches over enumerations can warn when
    // a new id has no text here.
    switch (id) {
    case OrvanText::unknown_option:
        return "unknown option '%s'; see 'orvan --help'";
    // The first %s is what was typed, the second the suggestion: "unknown option '--forse'; did
    // you mean '--force'?" Swapping them would still look like a sentence but say the opposite.
    case OrvanText::unknown_option_nearest:
        return "unknown option '%s'; did you mean '%s'? See 'orvan --help'";
    case OrvanText::unknown_command:
        return "unknown command '%s'; see 'orvan --help'";
    case OrvanText::unknown_command_nearest:
        return "unknown command '%s'; did you mean '%s'? See 'orvan --help'";
    case OrvanText::no_command:
        return "no command given; see 'orvan --help'";
    case OrvanText::option_needs_value:
        return "option '%s' needs a value; see 'orvan --help'";
    // Three placeholders for two facts: the option, then the command twice, once in the statement
    // and once in the hint. For -C with verify it reads "option '-C' does not apply to 'orvan
    // verify'; see 'orvan verify --help'".
    case OrvanText::option_not_for_command:
        return "option '%s' does not apply to 'orvan %s'; see 'orvan %s --help'";
    case OrvanText::option_takes_no_value:
        return "option '%s' takes no value; see 'orvan --help'";
    // Here the value comes first and the option second, the other way round from the option texts
    // above, which begin with the option.
    case OrvanText::bad_number:
        return "'%s' is not a valid value of '%s'";
    // The bounds are written into the text, not taken from a constant, so a change of the accepted
    // range has to be repeated here and in the keygen help, which also names 2000. The upper bound
    // is 2^32 - 1.
    case OrvanText::bad_length:
        return "'%s' is no key file length: give 2000 to 4294967295 bytes";
    // The range 1 to 64 is spelled out here as well and must agree with the check that leads to
    // this text.
    case OrvanText::bad_jobs:
        return "'%s' is no number of jobs: give 1 to 64";
    // The command fills both placeholders, as in the next text: once for the statement, once for
    // the help page it points to.
    case OrvanText::key_missing:
        return "'orvan %s' needs a key file (-k KEYFILE); see 'orvan %s --help'";
    case OrvanText::files_missing:
        return "'orvan %s' needs at least one file; see 'orvan %s --help'";
    case OrvanText::keygen_one_file:
        return "'orvan keygen' makes one key file: give exactly one KEYFILE";
    // One path cannot hold the outputs of several files, so the text points to -C, which names a
    // folder instead.
    case OrvanText::output_single:
        return "-o names the output of a single file; use -C DIR for several";
    case OrvanText::output_and_folder:
        return "-o and -C cannot be given together";
    case OrvanText::standard_input_twice:
        return "standard input ('-') can be read only once";
    // The doubled backslash is one character in the printed text. Both separators are refused
    // because a suffix with one in it would move the crypted file into another folder.
    case OrvanText::bad_suffix:
        return "the suffix '%s' must be a non-empty part of a name, without '/' or '\\'";
    // The JSON objects and the file's data would mix in one stream; naming a file with -o leaves
    // standard output to the JSON.
    case OrvanText::json_and_standard_output:
        return "--json prints on standard output, which the data would take too; name the output with -o";
    case OrvanText::no_standard_streams:
        return "standard input and output ('-') cannot be used on this system; name a file";

    // The results of a finished file. They name the output but not the input, so the input's name
    // has to come from the caller.
    case OrvanText::encrypted:
        return "encrypted into %s";
    case OrvanText::decrypted:
        return "decrypted into %s, CRC ok";
    case OrvanText::verified:
        return "CRC ok";
    case OrvanText::key_made:
        return "key file of %s bytes made";
    // Six placeholders, in this order: stored name, length of the body, first offset, second
    // offset, CRC-32, and the least key file length.
    case OrvanText::inspected:
        return "stored name %s, %s bytes, offsets %s and %s, CRC-32 %s, needs a key file of at least %s bytes";
    case OrvanText::unknown_length:
        return "unknown";

    // This text and several below it have no subject: "cannot be opened" becomes a sentence only
    // when the caller puts the file's name before it. A new text in this group should read well
    // after a name.
    case OrvanText::input_not_opened:
        return "cannot be opened";
    case OrvanText::input_is_folder:
        return "is a folder, not a file";
    case OrvanText::input_not_read:
        return "could not be read";
    // Unlike its neighbours this is a full sentence with its own subject; it also tells the user
    // that no output came of the run for this file.
    case OrvanText::input_changed:
        return "the file changed while it was read; nothing was written";
    // The %s is the output. A header that precedes the data can be completed by going back in the
    // output or by reading the input twice; when neither can be done, an output file named with -o
    // is the way out.
    case OrvanText::input_read_once:
        return "can be read only once, but %s cannot go back for the header, which then needs the file twice; name a file with -o";
    // The %s is the earlier mention of the same file. The text is a remark that the work was done
    // once, not a failure.
    case OrvanText::input_repeated:
        return "is the same file as '%s' before it; done once";
    case OrvanText::key_not_opened:
        return "the key file %s cannot be opened";
    case OrvanText::key_not_read:
        return "the key file %s could not be read";
    case OrvanText::key_changed:
        return "the key file %s changed while it was read; nothing was written";
    case OrvanText::key_short_encrypt:
        return "the key file %s is too short to encrypt with";
    // Decryption can name the length because it follows from the crypted file; the text for
    // encryption above has no number. The key file comes first, the length second.
    case OrvanText::key_short_decrypt:
        return "the key file %s is too short: this file needs at least %s bytes";
    // One text for two causes, because a wrong key file and a damaged header look alike to the
    // program.
    case OrvanText::wrong_key:
        return "wrong key file, or the crypted file is damaged; nothing written";
    // The three CRC texts differ in what became of the output: here a new file was written and
    // stays, next an existing one was kept, and the last names no output at all, as suits verify.
    case OrvanText::crc_wrong_new:
        return "CRC wrong: %s was written, but is not what was encrypted";
    case OrvanText::crc_wrong_kept:
        return "CRC wrong: the existing %s was left unchanged";
    case OrvanText::crc_wrong:
        return "CRC wrong: the file is damaged";
    // Three refusals of an output path that are easily confused: this one can be overridden with
    // --force, while the texts for an output that is also an input, or that another file of the
    // run has taken, offer no such way.
    case OrvanText::output_exists:
        return "%s exists already; --force replaces it";
    case OrvanText::stored_name_refused:
        return "the stored name %s cannot be used; name the output with -o";
    case OrvanText::output_is_input:
        return "the output %s is an input of this run or its key file";
    case OrvanText::output_taken:
        return "%s is the output of another file of this run";
    case OrvanText::output_not_opened:
        return "the output %s cannot be made";
    case OrvanText::output_not_written:
        return "the output %s could not be written; it was left as it was";
    // The limit of 255 bytes concerns the name stored in the crypted file, in bytes and not
    // characters, so a name with accented letters in UTF-8 reaches it sooner. The later reason
    // about a long name is a separate text.
    case OrvanText::name_too_long:
        return "the name is too long to be stored (at most 255 bytes)";
    case OrvanText::no_random_numbers:
        return "no random numbers could be drawn; nothing written";
    case OrvanText::authentication_missing:
        return "no authentication given";
    case OrvanText::authentication_differs:
        return "the two entries of the authentication differ";
    case OrvanText::authentication_too_long:
        return "the authentication is longer than 255 bytes";
    case OrvanText::authentication_file_not_opened:
        return "the authentication file %s cannot be read";
    // Joins an error with its reason: "the output a.txt cannot be made" and "Permission denied"
    // give "the output a.txt cannot be made: Permission denied".
    case OrvanText::with_reason:
        return "%s: %s";

    // The reasons are whole phrases with a capital letter and no full stop, so that they can stand
    // after the colon of the pattern above.
    case OrvanText::reason_no_such_file:
        return "No such file or folder";
    case OrvanText::reason_is_a_folder:
        return "It is a folder";
    case OrvanText::reason_not_a_folder:
        return "A part of the path is not a folder";
    case OrvanText::reason_permission_denied:
        return "Permission denied";
    case OrvanText::reason_read_only_file_system:
        return "Read-only file system";
    case OrvanText::reason_disk_full:
        return "No space left on the device";
    case OrvanText::reason_quota_exceeded:
        return "Disk quota exceeded";
    case OrvanText::reason_name_too_long:
        return "The name is too long";
    case OrvanText::reason_too_many_links:
        return "Too many links";
    case OrvanText::reason_input_output_error:
        return "Input/output error";
    case OrvanText::reason_file_too_large:
        return "The file is too large";
    case OrvanText::reason_busy:
        return "The file or device is busy";
    // For a cause without words of its own; the error number goes in as text.
    case OrvanText::reason_other:
        return "System error %s";

    // The count of files done, the count of all, and after two spaces a free part: "3 of 12 files
    // " and whatever the caller adds.
    case OrvanText::progress:
        return "%s of %s files  %s";

    // The help pages are adjacent literals that the compiler joins into one, so each line needs
    // its own \n and a forgotten one runs two lines together. The last line has none. They contain
    // no percent sign, and a page that gains one must not be used as a pattern unchanged.
    case OrvanText::help_program:
        return "Usage: orvan COMMAND [OPTION]... FILE...\n"
               "Encrypts and decrypts files with key files, and makes key files.\n"
               "\n"
               "Commands:\n"
               "  keygen   make a key file from an authentication\n"
               "  encrypt  encrypt each FILE into FILE.crypt\n"
               "  decrypt  decrypt each FILE into the name stored in it, beside it\n"
               "  verify   decrypt each FILE to nowhere and check its CRC-32\n"
               "  inspect  show the stored name, length, offsets and CRC-32 of each FILE\n"
               "\n"
               "Options:\n"
               "  -k, --key KEYFILE        the key file\n"
               "  -o, --output PATH        the output of a single FILE\n"
               "  -C, --output-dir DIR     put the outputs into DIR\n"
               "  -f, --force              replace existing outputs\n"
               "  -j, --jobs N             work on N files at a time (default: one per processor)\n"
               "  -q, --quiet              show errors only\n"
               "      --json               one JSON object a file on standard output\n"
               "  -h, --help               show this help; 'orvan COMMAND --help' shows a command's\n"
               "      --version            show the version\n"
               "\n"
               "A FILE or PATH of '-' is standard input or standard output. Options may\n"
               "stand before or after the files; '--' ends them.\n"
               "Exit status: 0 when every file succeeded, 1 when any failed, 2 for a usage error.\n"
               "orvan-en and orvan-de are the compatible programs with a parameter file;\n"
               "all three read and write the same key files and crypted files.";
    // The default of 100000 and the minimum of 2000 are repeated here as plain words and have to
    // follow the values the program uses.
    case OrvanText::help_keygen:
        return "Usage: orvan keygen [-l N] [--authentication-file FILE] KEYFILE\n"
               "Makes KEYFILE from an authentication: the same authentication and length\n"
               "always give the same key file.\n"
               "\n"
               "  -l, --length N                 the key file's length in bytes, 2000 or more\n"
               "                                 (default 100000)\n"
               "      --authentication-file FILE read the authentication from the first line of\n"
               "                                 FILE ('-': standard input); without it, it is\n"
               "                                 asked for twice on the terminal, not shown\n"
               "  -f, --force                    replace an existing KEYFILE\n"
               "  -q, --quiet                    show errors only\n"
               "      --json                     the outcome as a JSON object on standard output\n"
               "\n"
               "The authentication is never taken from the command line.";
    case OrvanText::help_encrypt:
        return "Usage: orvan encrypt -k KEYFILE [OPTION]... FILE...\n"
               "Encrypts each FILE into FILE.crypt beside it, storing the last part of its name.\n"
               "\n"
               "  -k, --key KEYFILE      the key file\n"
               "  -o, --output PATH      the crypted file of a single FILE ('-': standard output)\n"
               "  -C, --output-dir DIR   put the crypted files into DIR\n"
               "      --suffix SUFFIX    end the crypted files' names with SUFFIX (default .crypt)\n"
               "  -f, --force            replace existing crypted files\n"
               "  -j, --jobs N           work on N files at a time\n"
               "  -q, --quiet            show errors only\n"
               "      --json             one JSON object a file on standard output\n"
               "\n"
               "A FILE of '-' is standard input; its crypted file goes to standard output\n"
               "unless -o names one.";
    // The promise that a failed check never replaces an existing file belongs with the text for a
    // wrong CRC that says the existing file was left unchanged.
    case OrvanText::help_decrypt:
        return "Usage: orvan decrypt -k KEYFILE [OPTION]... FILE...\n"
               "Decrypts each crypted FILE into the name stored in it, beside FILE, and\n"
               "checks its CRC-32. A file that fails the check never replaces one that exists.\n"
               "\n"
               "  -k, --key KEYFILE      the key file\n"
               "  -o, --output PATH      the plain file of a single FILE ('-': standard output)\n"
               "  -C, --output-dir DIR   put the plain files into DIR\n"
               "  -f, --force            replace existing plain files\n"
               "  -j, --jobs N           work on N files at a time\n"
               "  -q, --quiet            show errors only\n"
               "      --json             one JSON object a file on standard output\n"
               "\n"
               "A FILE of '-' is standard input; its plain file goes to standard output\n"
               "unless -o names one.";
    // No output options and no --force are listed, since verify writes nothing.
    case OrvanText::help_verify:
        return "Usage: orvan verify -k KEYFILE [OPTION]... FILE...\n"
               "Decrypts each crypted FILE to nowhere and checks its CRC-32; writes nothing.\n"
               "\n"
               "  -k, --key KEYFILE      the key file\n"
               "  -j, --jobs N           work on N files at a time\n"
               "  -q, --quiet            show errors only\n"
               "      --json             one JSON object a file on standard output";
    // A key file is required even for showing, because the header itself is encrypted. The result
    // lines already go to standard output, hence "instead" at --json.
    case OrvanText::help_inspect:
        return "Usage: orvan inspect -k KEYFILE [OPTION]... FILE...\n"
               "Shows, one line a crypted FILE on standard output, the name stored in it,\n"
               "the length of its body, the two offsets of its key material, the stored\n"
               "CRC-32 and the length of key file it needs; decrypts only the header.\n"
               "\n"
               "  -k, --key KEYFILE      the key file\n"
               "  -j, --jobs N           work on N files at a time\n"
               "  -q, --quiet            show errors only\n"
               "      --json             one JSON object a file on standard output instead";
    case OrvanText::version:
        return "orvan %s";
    }
    // Reached only by a value that no case names; the caller still gets a valid string and not a
    // null pointer.
    return "";
}
