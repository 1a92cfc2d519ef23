// Profile counters and sums stop at their type's maximum instead of wrapping.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace veltrane::core::tpo_v2 {

template <class T>
constexpr T addSaturating(T a, T b) noexcept {
    T sum;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<T>::max() : sum;
}

constexpr int64_t subSaturating(int64_t a, int64_t b) noexcept {
    int64_t diff;
    if (!__builtin_sub_overflow(a, b, &diff)) return diff;
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// Rounded half away from zero; negative values and NaN give 0.
inline uint64_t roundToU64(double v) noexcept {
    if (!(v > 0.0)) return 0;
    const double r = std::round(v);
    if (r >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(r);
}

inline uint32_t toU32Saturating(std::size_t v) noexcept {
    return v > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(v);
}

}  // namespace veltrane::core::tpo_v2
