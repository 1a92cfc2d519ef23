#pragma once

// A trade's dollar excursions become the two prices the chart marks, never a band made
// up from nothing; a chart without data refuses to frame a time window and shows no trade.

#include <QString>

#include <cstdio>
#include <functional>

namespace veltrane {

// Check lines and the summary go to `out`; a selector value holding a slash or a
// backslash names a file that receives the check lines too. Returns the failure count.
int tradeMarkSelfTest(const QString& selectorValue, std::FILE* out = stderr);
// The same checks on another conversion (excursionPrices's signature): one that fakes a
// band or misplaces a price fails the checks that read it.
using ExcursionPricing = std::function<bool(double entry, double mfeDollars, double maeDollars, double quantity,
                                            double pointValue, bool isLong, double* mfePrice, double* maePrice)>;
int tradeMarkSelfTest(const ExcursionPricing& excursionPrices, const QString& selectorValue,
                      std::FILE* out = stderr);

} // namespace veltrane
