/*
 * Wraps encryption, decryption, key file making and header reading so that they take turns on one
 * mutex, each holding it until the wrapped call has returned. Also adds up a mode's bytes in a
 * shared atomic counter and, when a progress stream is set, passes them on to a progress line.
 */
#include "driver/orvan_core_calls.h"

#include <mutex>

#include "modes/decrypt_file.h"
#include "modes/encrypt_file.h"
#include "modes/make_key_file.h"

namespace {

std::mutex& core_lock()
{
    // A static local is initialized once even when several threads arrive together, so all four
    // wrappers lock the same mutex.
    static std::mutex lock;
    return lock;
}

}  // namespace

void CountingEvents::work_begins(std::optional<std::uint64_t> total)
{
    if (console_ != nullptr && console_->progress != nullptr) {
        progress_.emplace(*console_, total);
    }
}

void CountingEvents::advance(std::uint64_t bytes)
{
    done_.fetch_add(bytes, std::memory_order_relaxed);
    if (progress_) {
        progress_->advance(bytes);
    }
}

ModeOutcome call_encrypt(const char* plain, const char* crypted, const char* key, RunEvents& events)
{
    const std::lock_guard<std::mutex> one_at_a_time(core_lock());
    return encrypt_file(plain, crypted, key, events);
}

ModeOutcome call_decrypt(const char* crypted, const char* key, PlainPath& plain, RunEvents& events)
{
    const std::lock_guard<std::mutex> one_at_a_time(core_lock());
    return decrypt_file(crypted, key, plain, events);
}

ModeOutcome call_make_key_file(std::array<char, 256>& authentication, const char* key_path, std::uint32_t length,
                               RunEvents& events)
{
    const std::lock_guard<std::mutex> one_at_a_time(core_lock());
    return make_key_file(authentication, key_path, length, events);
}

HeaderReading call_read_header(const char* crypted, const char* key)
{
    const std::lock_guard<std::mutex> one_at_a_time(core_lock());
    return read_crypted_header(crypted, key);
}
