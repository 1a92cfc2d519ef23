#include "panels/statistics/PercentileOf.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

double percentileOf(std::vector<double> values, double q)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const double last = static_cast<double>(values.size() - 1);
    // Clamping in doubles first keeps an out-of-range or NaN q from an undefined cast.
    const double position = std::isnan(q) ? 0.0 : std::clamp(std::trunc(last * q), 0.0, last);
    return values[static_cast<size_t>(position)];
}

} // namespace veltrane
