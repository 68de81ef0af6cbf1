/*
 * Turns the flags of refused values into messages. The switch and the limit named in a message
 * come from a table that shares its index with the flags, so its rows must keep the order of
 * ValueField.
 */
#include "driver/overlong_values.h"

#include <algorithm>
#include <tuple>

#include "driver/parameter_file.h"
#include "driver/run_parameters.h"

namespace {

struct FieldLimit {
    const char* switch_name;
    int most_characters;
};

// One element of the field is kept for the terminating zero, so an array of 20 holds 19
// characters.
template <class Field>
constexpr int most_characters_of()
{
    return static_cast<int>(std::tuple_size_v<Field>) - 1;
}

// Indexed by ValueField.
constexpr std::array<FieldLimit, VALUE_FIELD_COUNT> limits{{
    {"-k", most_characters_of<decltype(RunParameters::key_file)>()},
    {"-p", most_characters_of<decltype(RunParameters::parameter_file)>()},
    {"-c", most_characters_of<decltype(RunParameters::crypted_file)>()},
    {"-f", most_characters_of<decltype(RunParameters::plain_file)>()},
    {"-l", static_cast<int>(LENGTH_ENTRY_MOST_CHARACTERS)},
    {"-a", most_characters_of<decltype(RunParameters::authentication)>()},
}};

}  // namespace

bool OverlongValues::any() const
{
    return std::any_of(refused.begin(), refused.end(), [](bool refused_field) { return refused_field; });
}

void report_overlong(const OverlongValues& values, const Console& console)
{
    // Goes on after a hit, so that one run reports every refused field.
    for (std::size_t field = 0; field < VALUE_FIELD_COUNT; ++field) {
        if (values.refused[field]) {
            say(console, Message::value_too_long, limits[field].switch_name, limits[field].most_characters);
        }
    }
}
