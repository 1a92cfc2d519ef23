// A NUL-terminated text placed at a chosen offset past an aligned boundary, with ASCII after
// its NUL that a check of the text must not take in: for the checks that read aligned words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace veltrane::testing {

struct PlacedText {
    std::vector<char> storage;
    const char* text = nullptr;

    // `offset` bytes past a boundary of `alignment` (a power of two) bytes.
    PlacedText(std::string_view bytes, std::size_t offset, std::size_t alignment)
        : storage(bytes.size() + 3 * alignment, 'x') {
        std::size_t start = 0;
        while ((reinterpret_cast<std::uintptr_t>(storage.data() + start) & (alignment - 1)) != offset) ++start;
        std::memcpy(storage.data() + start, bytes.data(), bytes.size());
        storage[start + bytes.size()] = '\0';
        text = storage.data() + start;
    }
};

}  // namespace veltrane::testing
