// Snapping prices to the tick grid.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace veltrane::core {

// Saturating double -> int64 cast; NaN gives 0.
inline int64_t saturatingToI64(double v) noexcept {
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

// Row of the tick grid: price / tick rounded half away from zero.
inline int64_t priceToRow(double price, double tickSize) noexcept {
    return saturatingToI64(std::round(price / tickSize));
}

inline double rowToPrice(int64_t row, double tickSize) noexcept {
    return static_cast<double>(row) * tickSize;
}

}  // namespace veltrane::core
