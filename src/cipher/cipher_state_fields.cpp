/*
 * Converts between the generator's working layout and the plain field-by-field form. Describing
 * derives all four counters of a wheel from its one stored sample position. Loading goes the other
 * way, so it first checks that the four counters reduce to one position, and only then writes.
 */
#include "cipher/cipher_state_fields.h"

#include <cstddef>

#include "cipher/start_values.h"

CipherStateFields describe_cipher_state(const CipherState& state)
{
    CipherStateFields fields{};
    fields.out_count = state.out_count;
    fields.control = state.control;
    fields.repeat_mask = state.repeat_mask;
    for (std::size_t k = 0; k < TABLE_COUNT; ++k) {
        for (std::size_t x = 0; x < 256; ++x) {
            // The cast keeps one of the two copies in an entry: 0xABAB gives 0xAB.
            fields.tables[k][x] = static_cast<std::uint8_t>(state.tables[k][x]);
        }
    }
    for (std::size_t k = 0; k < WHEEL_COUNT; ++k) {
        const std::size_t length = WHEEL_LENGTH[k];
        const std::size_t sample = state.sample_at[k] - wheel_start(k);
        for (std::size_t j = 0; j < COUNTERS_PER_WHEEL; ++j) {
            fields.positions[k][j] = static_cast<std::int16_t>((sample + TAP_DISTANCE[k][j]) % length);
        }
        for (std::size_t n = 0; n < length; ++n) {
            fields.wheels[WHEEL_OFFSET[k] + n] = wheel_byte(state, k, n);
        }
    }
    return fields;
}

bool load_cipher_state(CipherState& state, const CipherStateFields& fields)
{
    for (std::size_t k = 0; k < WHEEL_COUNT; ++k) {
        const int length = static_cast<int>(WHEEL_LENGTH[k]);
        for (std::size_t j = 0; j < COUNTERS_PER_WHEEL; ++j) {
            const int counter = fields.positions[k][j];
            if (counter < 0 || counter > length) return false;
            // Adding the length lifts a negative remainder into range: with length 101, sample
            // position 90 and a tap at 39 give -51, then 50.
            const int distance = ((counter - fields.positions[k][0]) % length + length) % length;
            if (distance != static_cast<int>(TAP_DISTANCE[k][j])) return false;
        }
    }
    // Nothing is written before all wheels have passed. This also zeroes the staging rows.
    state = CipherState{};
    state.out_count = fields.out_count;
    state.control = fields.control;
    state.repeat_mask = fields.repeat_mask;
    for (std::size_t k = 0; k < TABLE_COUNT; ++k) {
        for (std::size_t x = 0; x < 256; ++x) state.tables[k][x] = table_entry(fields.tables[k][x]);
    }
    for (std::size_t k = 0; k < WHEEL_COUNT; ++k) {
        const std::size_t length = WHEEL_LENGTH[k];
        // Must be set before the bytes below, which are placed from the sample position on.
        state.sample_at[k] = static_cast<std::uint16_t>(
            wheel_start(k) + static_cast<std::size_t>(fields.positions[k][0]) % length);
        for (std::size_t n = 0; n < length; ++n) {
            wheel_byte(state, k, n) = fields.wheels[WHEEL_OFFSET[k] + n];
        }
        copy_below(state, k);
    }
    return true;
}
