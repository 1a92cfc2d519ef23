// The nearest-rank percentile the analysis panels and the planning tools share.
#pragma once

#include <vector>

namespace veltrane {

// 0 for an empty list; otherwise the value at index trunc((n - 1) * q) of an ascending
// copy, clamped to 0..n - 1, without interpolation. A NaN q reads as 0.
double percentileOf(std::vector<double> values, double q);

} // namespace veltrane
