// The bar series the analysis panels share: closes and their guarded log returns.
#pragma once

#include <veltrane/bars.h>

#include <vector>

namespace veltrane {

std::vector<double> closesOf(const std::vector<EngineBar>& bars);

// One return per pair of neighbouring closes, ln(c[i+1] / c[i]); 0 where either close is at
// or below 1e-6.
std::vector<double> logReturns(const std::vector<double>& closes);

} // namespace veltrane
