// The dealer-book evaluator's step of the once-a-second cycle. Book rules are not
// evaluated yet.
#include "alerts/AlertsWindow.h"

namespace veltrane {

void AlertsWindow::refreshBookStatus()
{
}

void AlertsWindow::forgetBookRule(const QString&)
{
}

} // namespace veltrane
