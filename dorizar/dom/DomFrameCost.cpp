#include "dom/DomFrameCost.h"

#include "charts/ChartPerfCounters.h"

#include <cmath>

namespace veltrane {

void DomFrameCost::note(double ms)
{
    if (!(ms >= 0))
        return;
    // Claimed at their mean alone, the ladder's larger frames overran the pass the charts
    // had filled to the budget.
    if (meanMs_ > 0)
        spreadMs_ = ChartPerfCounters::runningMean(spreadMs_, std::abs(ms - meanMs_));
    meanMs_ = ChartPerfCounters::runningMean(meanMs_, ms);
}

} // namespace veltrane
