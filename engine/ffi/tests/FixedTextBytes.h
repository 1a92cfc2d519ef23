// Whole fixed text fields as bytes, so tests see the NUL padding too.
#pragma once

#include <cstddef>
#include <string>

namespace veltrane::testing {

template <std::size_t N>
std::string bytesOf(const char (&field)[N]) {
    return std::string(field, N);
}

inline std::string padded(std::string text, std::size_t size) {
    text.resize(size, '\0');
    return text;
}

}  // namespace veltrane::testing
