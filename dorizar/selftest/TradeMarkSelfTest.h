#pragma once

// A trade's dollar excursions become the two prices the chart marks, never a band made
// up from nothing; a chart without data refuses to frame a time window and shows no trade.

#include <QString>

#include <cstdio>

namespace veltrane {

// Check lines and the summary go to `out`; a selector value holding a slash or a
// backslash names a file that receives the check lines too. Returns the failure count.
int tradeMarkSelfTest(const QString& selectorValue, std::FILE* out = stderr);

} // namespace veltrane
