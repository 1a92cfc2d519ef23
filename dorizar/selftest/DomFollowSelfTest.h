#pragma once

// The ladder's three scroll modes keep the price where they promise, and the follow band
// still re-anchors when depth stalls and only prints move the price. The ladders are built
// unshown, without a parent, on a pinned depth clock and a throw-away settings store.

#include <QString>

#include <cstdio>

namespace veltrane {

// Check lines and the summary go to `out`; when `reportPath` has two or more characters
// the report lines are written there too (a file that cannot be opened is passed over).
// Returns the number of failed checks.
int domFollowSelfTest(const QString& reportPath, std::FILE* out = stderr);

} // namespace veltrane
