#include "registry/Decimation.h"

#include <cstdint>

namespace veltrane::ffi {

namespace {

EngineBar mergeBucket(std::span<const EngineBar> bucket) noexcept {
    EngineBar merged = bucket.front();
    merged.close = bucket.back().close;
    merged.volume = 0.0;
    merged.aux1 = 0.0;
    merged.aux2 = 0.0;
    for (const EngineBar& bar : bucket) {
        // Strict comparisons: a NaN in a later bar never replaces the extreme.
        if (bar.high > merged.high) merged.high = bar.high;
        if (bar.low < merged.low) merged.low = bar.low;
        merged.volume += bar.volume;
        merged.aux1 += bar.aux1;
        merged.aux2 += bar.aux2;
    }
    return merged;
}

}  // namespace

void decimateBars(std::span<const EngineBar> bars, std::span<EngineBar> out) noexcept {
    if (out.size() == bars.size()) {
        std::copy(bars.begin(), bars.end(), out.begin());
        return;
    }
    const uint64_t n = bars.size();
    const uint64_t buckets = out.size();
    for (uint64_t i = 0; i < buckets; ++i) {
        const uint64_t start = i * n / buckets;
        const uint64_t end = std::min(std::max((i + 1) * n / buckets, start + 1), n);
        out[i] = mergeBucket(bars.subspan(start, end - start));
    }
}

}  // namespace veltrane::ffi
