// The chart's time to its first candle: from its first GPU scene render to the first frame
// whose axes show bars.
#pragma once

#include <cstdint>
#include <optional>

namespace veltrane {

// Guarantees: the first candle is seen once; its time is told only to that first sight, and
// only when a start was stamped before it.
class ChartFirstCandle {
public:
    // The first GPU scene render's time; a later render keeps it. The raster path stamps
    // none, so its first candle is never told.
    void stampStart(int64_t ms)
    {
        if (startMs_ <= 0)
            startMs_ = ms;
    }
    bool seen() const { return seen_; }
    // The first call marks the candle seen and tells the ms since the start, if there is
    // one; every later call tells nothing.
    std::optional<int64_t> see(int64_t nowMs);

private:
    int64_t startMs_ = 0;
    bool seen_ = false;
};

} // namespace veltrane
