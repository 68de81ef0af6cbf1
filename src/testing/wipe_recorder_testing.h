// For unit tests: which regions secure_wipe wiped, with the bytes they held
// just before.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include "system/secret_memory.h"

// Records every region that secure_wipe wipes while it lives.
class WipeRecorder {
public:
    WipeRecorder()
    {
        wiped().clear();
        observe_wipes(&record);
    }
    ~WipeRecorder()
    {
        observe_wipes(nullptr);
        wiped().clear();
    }
    WipeRecorder(const WipeRecorder&) = delete;
    WipeRecorder& operator=(const WipeRecorder&) = delete;

    // The bytes each wiped region held just before its wipe, in wiping order.
    const std::vector<std::vector<std::uint8_t>>& regions() const { return wiped(); }

    // The regions of `size` bytes among them.
    std::vector<std::vector<std::uint8_t>> of_size(std::size_t size) const
    {
        std::vector<std::vector<std::uint8_t>> found;
        std::copy_if(wiped().begin(), wiped().end(), std::back_inserter(found),
                     [size](const std::vector<std::uint8_t>& region) { return region.size() == size; });
        return found;
    }

private:
    static std::vector<std::vector<std::uint8_t>>& wiped()
    {
        static std::vector<std::vector<std::uint8_t>> all;
        return all;
    }
    static void record(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        wiped().emplace_back(bytes, bytes + size);
    }
};

inline bool all_zero(std::span<const std::uint8_t> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0; });
}
