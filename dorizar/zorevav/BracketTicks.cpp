/*
 * Picks the side the leg must lie on, divides the distance by the tick and accepts only a
 * near-whole count.
 */
#include "zorevav/BracketTicks.h"

#include <cmath>
#include <limits>

namespace veltrane {

int bracketDistanceTicks(double bracketPrice, double entry, double tick, bool isLong, bool isTarget)
{
    if (!std::isfinite(bracketPrice) || !std::isfinite(entry) || !std::isfinite(tick) || !(entry > 0) || !(tick > 0)
        || !(bracketPrice > 0))
        return 0;
    // A long's target and a short's stop lie above the entry.
    const bool above = isLong == isTarget;
    const double distance = above ? bracketPrice - entry : entry - bracketPrice;
    if (!(distance > 0))
        return 0;
    const double ticks = distance / tick;
    const double whole = std::round(ticks);
    // The tolerance absorbs floating-point error: 0.3 / 0.1 falls just short of 3 and still counts
    // as 3, while 2.5 is refused. The upper bound keeps the cast within int.
    if (std::abs(ticks - whole) > 1e-6 || whole > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(whole);
}

} // namespace veltrane
