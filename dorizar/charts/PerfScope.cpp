/*
 * Adds a scope's elapsed time to a caller's accumulator, which must outlive it.
 */
#include "charts/PerfScope.h"

namespace veltrane {

PerfScope::PerfScope(double& accumulatorNs) : accumulatorNs_(accumulatorNs)
{
    timer_.start();
}

PerfScope::~PerfScope()
{
    accumulatorNs_ += double(timer_.nsecsElapsed());
}

} // namespace veltrane
