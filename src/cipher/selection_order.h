// For every control value, the order in which the eight wheel samples feed the
// later stages of a keystream step: stage i takes the sample of wheel
// SELECTION_ORDER[control][i].
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

using SelectionOrder = std::array<std::uint8_t, 8>;

// Rule G3 of docs/cipher.md: bits 0-1 give an odd stride, bits 2-4 the
// first wheel, bits 5-7 the stage whose wheel is exchanged with stage 0's.
constexpr SelectionOrder selection_order(std::uint8_t control)
{
    const unsigned stride = 2 * (control & 3U) + 1;
    const unsigned start = (control >> 2) & 7U;
    const unsigned swap_index = control >> 5;
    SelectionOrder order{};
    for (unsigned i = 0; i < order.size(); ++i) {
        order[i] = static_cast<std::uint8_t>((start + i * stride) & 7U);
    }
    std::swap(order[0], order[swap_index]);
    return order;
}

// Computed at compile time so that a step costs one table look-up, not the
// arithmetic above.
inline constexpr std::array<SelectionOrder, 256> SELECTION_ORDER = [] {
    std::array<SelectionOrder, 256> table{};
    for (std::size_t control = 0; control < table.size(); ++control) {
        table[control] = selection_order(static_cast<std::uint8_t>(control));
    }
    return table;
}();
