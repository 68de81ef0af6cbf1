// The English edition's texts. A text that begins or ends with an extra
// line feed stands next to an empty line of the usage screen.
#include "messages/messages.h"

// Picks the text by a switch over `id` and returns a pointer to a string literal, so the caller
// never frees it and it stays valid for the whole run. say_formatted hands the text to vsnprintf
// as the format, twice: once to measure the line and once to fill it. The placeholders must
// therefore agree in number, order and type with the values passed at the call and with the notes
// beside the identifiers in messages.h; the check in say covers the types allowed, not whether
// they fit the text. A percent sign meant to be printed has to be doubled.
const char* english_text(Message id)
{
    // There is no default case, so a compiler that checks switches over enums can point out an
    // identifier that has no text yet.
    switch (id) {
    case Message::usage_title:
        return "\nEncryption and decryption of files and creation of random files.";
    case Message::usage_credit:
        return "orvan: a file encryption program with key files of its own.\n";
    case Message::usage_start:
        // The doubled backslash prints as one and shows that the command line goes on in the next
        // text. The seventeen blanks that open the following usage texts put their switches under
        // the first switch here.
        return "Start:    orvan  -e|d|m -k <key file> -p <parameter file> \\ ";
    case Message::usage_files:
        return "                 [-c <crypted file>] [-f <plain file>] \\ ";
    case Message::usage_length:
        return "                 [-l <length of the key file>] [-a <authentication>]\n";
    case Message::usage_encrypt:
        return "                 -e encrypt, parameter: -k, -c, -f";
    case Message::usage_decrypt:
        return "                 -d decrypt, parameter: -k, -c, [-f]";
    case Message::usage_make:
        return "                 -m make key file, parameter: -k, -a, -l\n";
    case Message::usage_note_missing:
        return "Parameter which are missing on the command line will be taken from the";
    case Message::usage_note_overrule:
        return "parameter file. The parameters of the command line overrule the file.";
    case Message::usage_note_case:
        return "All parameters must be placed in lower case.";
    case Message::usage_note_order:
        return "The sequence of the parameters is free.";

    case Message::version_line:
        return "orvan-en %s";

    case Message::mode_missing:
        return "The mode is missing (-e|-d|-m) !";
    case Message::parameter_file_not_opened:
        return "Error: The parameter file could not be openend!";
    case Message::value_too_long:
        // The switch comes first and the limit second: the values "-k" and 100 give "The value of
        // -k is too long (at most 100 characters)!". Rewording must keep that order, as the values
        // are taken by position.
        return "Error: The value of %s is too long (at most %d characters)!";
    case Message::echo_crypted_file_encrypt:
    case Message::echo_crypted_file_decrypt:
        // Both identifiers share this wording, but they stay separate, so a catalogue can word the
        // two modes differently.
        return "Crypted file: %s";
    case Message::echo_plain_file:
        return "Plain file: %s";
    case Message::echo_key_file:
    case Message::echo_key_file_make:
        return "Key file: %s";
    case Message::echo_parameter_file:
        return "Parameter file: %s";
    case Message::echo_authentication:
        return "Authentication: %s";
    case Message::echo_mode:
        return "Mode: %d";
    case Message::echo_length:
        // %lu needs an unsigned long, so a length held in another integer type has to be converted
        // before it is passed to say.
        return "Length: %lu";

    case Message::crc_file_not_opened:
        return "Error with CRC: Could not open the file!";

    case Message::plain_file_not_opened:
        return "Error: The plain file could not be opened!";
    case Message::crypted_file_not_opened:
        return "Error: The encrypted file could not be opened!";
    case Message::key_file_not_opened:
        return "Error: The key file could not be opened!";
    case Message::key_file_short_encrypt:
        // The limit is part of the wording here and no value is passed, so a changed limit means
        // editing this text too.
        return "Error: The key file is short. It must have at least 2 kbytes!";
    case Message::please_wait:
        return "Please wait . . .";
    case Message::file_encrypted:
        return "File encrypted!";
    case Message::key_file_short_decrypt:
        // The length needed depends on the offsets stored in the crypted file's header, so it is
        // passed as a value.
        return "Error: The key file is short. It needs at least %lu bytes!";
    case Message::file_decrypted:
        return "File decrypted!";
    case Message::crc_ok:
        return "CRC ok!";
    case Message::crc_wrong:
        return "CRC wrong!";
    case Message::plain_file_not_read:
        return "Error: The plain file could not be read!";
    case Message::plain_file_not_written:
        return "Error: The plain file could not be written!";
    case Message::crypted_file_not_read:
        return "Error: The encrypted file could not be read!";
    case Message::crypted_file_not_written:
        return "Error: The encrypted file could not be written!";
    case Message::key_file_not_read:
        return "Error: The key file could not be read!";
    case Message::same_file:
        return "Error: Two of the given files are the same file!";
    case Message::stored_name_too_long:
        return "Error: The name of the plain file is too long (at most 255 characters)!";
    case Message::plain_file_kept:
        return "The existing plain file was left unchanged!";
    case Message::wrong_key_or_damaged:
        // One text names both causes, because a header that decrypts to noise looks the same with
        // a wrong key file as with a damaged file.
        return "Error: Wrong key file, or the encrypted file is damaged!";
    case Message::plain_file_exists:
        // A percent sign inside the file name does no harm, since only this text is read as a
        // format and the name is a value.
        return "Error: The file %s already exists; name the plain file with -f to replace it!";
    case Message::stored_name_shown:
        return "Stored name: %s";
    case Message::random_numbers_not_drawn:
        return "Error: No random numbers could be drawn!";
    case Message::plain_file_changed:
        return "Error: The plain file changed while it was read!";
    case Message::reason_no_such_file:
        return "Reason: No such file or folder";
    case Message::reason_is_a_folder:
        return "Reason: It is a folder";
    case Message::reason_not_a_folder:
        return "Reason: A part of the path is not a folder";
    case Message::reason_permission_denied:
        return "Reason: Permission denied";
    case Message::reason_read_only_file_system:
        return "Reason: Read-only file system";
    case Message::reason_disk_full:
        return "Reason: No space left on the device";
    case Message::reason_quota_exceeded:
        return "Reason: Disk quota exceeded";
    case Message::reason_name_too_long:
        return "Reason: The name is too long";
    case Message::reason_too_many_links:
        return "Reason: Too many links";
    case Message::reason_input_output_error:
        return "Reason: Input/output error";
    case Message::reason_file_too_large:
        return "Reason: The file is too large";
    case Message::reason_busy:
        return "Reason: The file or device is busy";
    case Message::reason_other:
        // The one reason text with a placeholder; say_reason passes the number for it alone.
        return "Reason: System error %d";

    case Message::authentication_missing:
        return "Error: The authentication is missing";
    case Message::authentication_differs:
        return "Error: The two entries of the authentication differ!";
    case Message::length_warning_1:
        // The three length_warning texts make up one notice. The eleven blanks that open the
        // second and third match the width of "Attention: ", so the lines stand in one column.
        return "Attention: The length of the key file was not set or ";
    case Message::length_warning_2:
        return "           was less then 2 kbytes.";
    case Message::length_warning_3:
        return "           The length was set to 2 kbytes.";
    case Message::key_file_created:
        return "The key file was created!";
    case Message::key_file_not_written:
        return "Error: The key file could not be written!";

    case Message::prompt_authentication:
        // The closing blank keeps the typed answer apart from the prompt, as both stand on the
        // same line.
        return "Authentication: ";
    case Message::prompt_authentication_again:
        return "Authentication again: ";
    case Message::prompt_replace_key_file:
        return "The key file %s exists. Replace it? (y/n) ";
    case Message::answer_yes:
        // This letter belongs to the "(y/n)" of prompt_replace_key_file: change the two together,
        // or the prompt offers an answer that is not the one meant by yes.
        return "y";
    case Message::progress_known_length:
        // All five values are strings formatted beforehand, and the doubled percent sign prints
        // one. The values 40, 4 MB, 10 MB, 2 MB and 3 s give "40 %  4 MB of 10 MB  2 MB/s  3 s
        // left".
        return "%s %%  %s of %s  %s/s  %s left";
    case Message::progress_unknown_length:
        // Without a total, as when the input is a pipe, there is no share and no time left to
        // tell.
        return "%s  %s/s";
    case Message::progress_decimal_point:
        return ".";
    }
    // Reached only by a value that is none of the identifiers above. The empty text keeps the
    // promise of never returning a null pointer and formats to an empty line.
    return "";
}
