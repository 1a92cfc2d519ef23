#pragma once

// The ladder, the tape and the profile helpers show only what really traded: honest tick
// sizes, no symbol swallowing, no invented gaps or points of control, no fake aggressors,
// sizes that keep their digits and flow marks that never fire off one frame. The windows
// are built unshown, without a parent, on a pinned depth clock and a throw-away settings
// store.

#include <cstdio>

namespace veltrane {

// Check lines and the summary go to `out`. Returns the number of failed checks.
int domHonestySelfTest(std::FILE* out = stderr);

// The row-grid rule at a fixed tick of 0.25: the harness's own copy of the ladder's snap.
double rowSnapQuarterTick(double price, int ticksPerRow);

} // namespace veltrane
