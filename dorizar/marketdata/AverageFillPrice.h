// The quantity-weighted average price of a list of fills. Any fill record with a `price`
// and a signed `qty` will do, so the journal's fills need not live in this area.
#pragma once

#include <cmath>

namespace veltrane {

// Weights are the absolute quantities; 0 when they sum to nothing (no fills, or only
// zero quantities).
template <typename Fills>
double averageFillPrice(const Fills& fills)
{
    double weighted = 0.0;
    double quantity = 0.0;
    for (const auto& fill : fills) {
        const double size = std::abs(double(fill.qty));
        weighted += fill.price * size;
        quantity += size;
    }
    return quantity > 0.0 ? weighted / quantity : 0.0;
}

} // namespace veltrane
