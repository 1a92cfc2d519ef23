/*
 * Turns bars into closes and closes into log returns, as new vectors in input order, so return t
 * spans closes t and t + 1.
 */
#include "panels/statistics/BarReturns.h"

#include <cmath>

namespace veltrane {

std::vector<double> closesOf(const std::vector<EngineBar>& bars)
{
    std::vector<double> closes;
    closes.reserve(bars.size());
    for (const EngineBar& bar : bars)
        closes.push_back(bar.close);
    return closes;
}

std::vector<double> logReturns(const std::vector<double>& closes)
{
    // Must come first: without closes, size() - 1 would wrap round.
    if (closes.size() < 2)
        return {};
    std::vector<double> r(closes.size() - 1, 0.0);
    for (size_t t = 0; t + 1 < closes.size(); ++t)
        if (closes[t] > 1e-6 && closes[t + 1] > 1e-6)
            r[t] = std::log(closes[t + 1] / closes[t]);
    return r;
}

} // namespace veltrane
