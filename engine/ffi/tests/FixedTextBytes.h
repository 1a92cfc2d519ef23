// Whole fixed text fields as bytes, so tests see the NUL padding too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veltrane::testing {

template <std::size_t N>
std::string bytesOf(const char (&field)[N]) {
    return std::string(field, N);
}

inline std::string padded(std::string_view text, std::size_t size) {
    std::string out(text);
    out.resize(size, '\0');
    return out;
}

}  // namespace veltrane::testing
