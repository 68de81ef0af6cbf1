// The test builds of the editions take the two offsets of an encryption from
// ORVAN_GIVEN_OFFSETS, "mix_offset wheel_offset" in decimal, so that tests can
// compare the crypted files of two builds or systems byte for byte. Without
// the variable, or with anything but two numbers in it, the source fails.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "driver/program_random_source.h"
#include "system/given_random_source.h"

namespace {

// The numbers of `text`, blank-separated; nothing left when any is no number.
std::vector<std::uint32_t> numbers_of(const char* text)
{
    std::vector<std::uint32_t> numbers;
    while (text != nullptr && *text != '\0') {
        if (*text < '0' || *text > '9') {
            return {};
        }
        char* end = nullptr;
        errno = 0;
        const unsigned long long value = std::strtoull(text, &end, 10);
        if (errno != 0 || value > UINT32_MAX || (*end != ' ' && *end != '\0')) {
            return {};
        }
        numbers.push_back(static_cast<std::uint32_t>(value));
        text = *end == ' ' ? end + 1 : end;
    }
    return numbers;
}

}  // namespace

RandomSource program_random_source()
{
    std::vector<std::uint32_t> offsets = numbers_of(std::getenv("ORVAN_GIVEN_OFFSETS"));
    if (offsets.size() != 2) {
        offsets.clear();
    }
    return given_words(std::move(offsets));
}
