// The indicator evaluator's steps of the once-a-second cycle: the bars of each basis, one
// job per rule, and the one build in flight. Indicator rules are not evaluated yet.
#include "alerts/AlertsWindow.h"

namespace veltrane {

void AlertsWindow::prepareIndicatorBars(int64_t)
{
}

void AlertsWindow::addIndicatorJob(int)
{
}

void AlertsWindow::submitIndicatorJobs()
{
}

} // namespace veltrane
