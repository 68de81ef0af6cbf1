/*
 * Prints back what a run is about to work with, one line per value. The mode picks one of two
 * helpers: encrypting and decrypting share echo_files and differ only in the message for the
 * crypted file, while making a key file has its own set of lines.
 */
#include "driver/echo.h"

#include <array>
#include <cstring>

namespace {

void echo_files(const RunParameters& parameters, Message crypted_file_text, const Console& console)
{
    say(console, crypted_file_text, parameters.crypted_file.data());
    say(console, Message::echo_plain_file, parameters.plain_file.data());
    say(console, Message::echo_key_file, parameters.key_file.data());
    say(console, Message::echo_parameter_file, parameters.parameter_file.data());
}

void echo_key_file_making(const RunParameters& parameters, const Console& console)
{
    std::array<char, sizeof parameters.authentication> masked{};
    // The mask starts all zero and is as large as the field, so the stars for a zero-terminated
    // value stay terminated too: "abc" gives "***".
    std::memset(masked.data(), '*', std::strlen(parameters.authentication.data()));
    say(console, Message::echo_parameter_file, parameters.parameter_file.data());
    say(console, Message::echo_authentication, masked.data());
    say(console, Message::echo_mode, static_cast<int>(parameters.mode));
    say(console, Message::echo_key_file_make, parameters.key_file.data());
    say(console, Message::echo_length, static_cast<unsigned long>(parameters.requested_length));
}

}  // namespace

void echo_parameters(const RunParameters& parameters, const Console& console)
{
    switch (parameters.mode) {
    case MODE_ENCRYPT:
        echo_files(parameters, Message::echo_crypted_file_encrypt, console);
        break;
    case MODE_DECRYPT:
        echo_files(parameters, Message::echo_crypted_file_decrypt, console);
        break;
    case MODE_MAKE_KEY_FILE:
        echo_key_file_making(parameters, console);
        break;
    default:
        break;
    }
}
