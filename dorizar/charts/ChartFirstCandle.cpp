/*
 * Times the first candle once; a sight without a start uses that up.
 */
#include "charts/ChartFirstCandle.h"

namespace veltrane {

std::optional<int64_t> ChartFirstCandle::see(int64_t nowMs)
{
    if (seen_)
        return std::nullopt;
    seen_ = true;
    if (startMs_ <= 0)
        return std::nullopt;
    return nowMs - startMs_;
}

} // namespace veltrane
