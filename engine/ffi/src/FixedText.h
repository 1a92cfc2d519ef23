// Fixed-size text fields of result records: at most N-1 bytes, NUL-padded,
// cut by bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace veltrane::ffi {

template <std::size_t N>
void copyFixedText(char (&dst)[N], std::string_view text) noexcept {
    static_assert(N > 0);
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(dst, text.data(), n);
    std::memset(dst + n, 0, N - n);
}

}  // namespace veltrane::ffi
