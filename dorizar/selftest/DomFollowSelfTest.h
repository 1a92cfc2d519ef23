#pragma once

// The ladder's three scroll modes keep the price where they promise, and the follow band
// still re-anchors when depth stalls and only prints move the price. The ladders are built
// unshown, without a parent, on a pinned depth clock and a throw-away settings store.

#include <QString>

#include <cstdio>
#include <functional>
#include <memory>

namespace veltrane {

class DomV2Window;

// Check lines and the summary go to `out`; when `reportPath` has two or more characters
// the report lines are written there too (a file that cannot be opened is passed over).
// Returns the number of failed checks.
int domFollowSelfTest(const QString& reportPath, std::FILE* out = stderr);

// The ladder the checks drive: ES, 700 x 900, in the scroll mode asked for.
std::unique_ptr<DomV2Window> followLadder(bool autoFollow, bool keepCentered);
// The same checks on ladders from another factory: one whose ladder keeps the price
// elsewhere than its mode promises fails the check of that mode.
using FollowLadderFactory = std::function<std::unique_ptr<DomV2Window>(bool autoFollow, bool keepCentered)>;
int domFollowSelfTest(const FollowLadderFactory& ladder, const QString& reportPath, std::FILE* out = stderr);

} // namespace veltrane
