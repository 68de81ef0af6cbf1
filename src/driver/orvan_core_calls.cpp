#include "driver/orvan_core_calls.h"

#include <algorithm>
#include <mutex>

#include "modes/decrypt_file.h"
#include "modes/encrypt_file.h"
#include "modes/make_key_file.h"
#include "system/standard_streams.h"

namespace {

// The messages of the running call, which the catalogue below notes as the
// mode asks for their texts.
thread_local std::vector<Message>* noted = nullptr;

bool is_progress_text(Message id)
{
    return id == Message::progress_known_length || id == Message::progress_unknown_length ||
           id == Message::progress_decimal_point;
}

template <Catalogue texts>
const char* noting_text(Message id)
{
    if (noted != nullptr && !is_progress_text(id)) {
        noted->push_back(id);
    }
    return texts(id);
}

std::mutex& core_lock()
{
    static std::mutex lock;
    return lock;
}

// The mode's lines go nowhere: the program prints its own.
std::FILE* nowhere()
{
    static std::FILE* const stream = std::fopen(null_device_path(), "w");
    return stream;
}

template <class Call>
std::vector<Message> noting(OrvanLanguage language, std::FILE* progress, Call call)
{
    const std::lock_guard<std::mutex> one_at_a_time(core_lock());
    std::vector<Message> messages;
    noted = &messages;
    const Console console{nowhere(), language == OrvanLanguage::german ? noting_text<german_text>
                                                                       : noting_text<english_text>,
                          progress};
    call(console);
    noted = nullptr;
    return messages;
}

}  // namespace

std::vector<Message> call_encrypt(const char* plain, const char* crypted, const char* key, OrvanLanguage language,
                                  std::FILE* progress)
{
    return noting(language, progress, [&](const Console& console) { encrypt_file(plain, crypted, key, console); });
}

std::vector<Message> call_decrypt(const char* crypted, const char* key, PlainPath& plain, OrvanLanguage language,
                                  std::FILE* progress)
{
    return noting(language, progress, [&](const Console& console) { decrypt_file(crypted, key, plain, console); });
}

std::vector<Message> call_make_key_file(std::array<char, 256>& authentication, const char* key_path,
                                        std::uint32_t length, OrvanLanguage language, std::FILE* progress)
{
    return noting(language, progress, [&](const Console& console) {
        make_key_file(authentication, key_path, length, console);
    });
}

HeaderReading call_read_header(const char* crypted, const char* key)
{
    const std::lock_guard<std::mutex> one_at_a_time(core_lock());
    return read_crypted_header(crypted, key);
}

bool reported(const std::vector<Message>& messages, Message id)
{
    return std::find(messages.begin(), messages.end(), id) != messages.end();
}
