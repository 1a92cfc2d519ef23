#pragma once

#include <cstdint>

namespace veltrane::core::tpo_v2 {

inline constexpr int64_t kSecondsPerDay = 86400;

// Rounds toward minus infinity, so times before 1970 fall in their own day and
// row -1 stays in merged row -1.
constexpr int64_t floorDiv(int64_t a, int64_t b) noexcept {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace veltrane::core::tpo_v2
