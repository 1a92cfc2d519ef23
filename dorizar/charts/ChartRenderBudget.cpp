/*
 * Meters drawing time: spend() adds to one sum, mayRender() compares it with the budget, and an
 * UpdateRequest seen by the event filter on a watched window zeroes it.
 */
#include "charts/ChartRenderBudget.h"

#include <QEvent>

#include <algorithm>

namespace veltrane {

ChartRenderBudget& ChartRenderBudget::instance()
{
    static ChartRenderBudget* budget = new ChartRenderBudget(nullptr);
    return *budget;
}

void ChartRenderBudget::setBudgetMs(double ms)
{
    budgetMs_ = ms > 0 ? ms : 0;
    spentMs_ = 0;
}

void ChartRenderBudget::watch(QWidget* window)
{
    if (window == nullptr)
        return;
    // Destroyed windows leave null pointers behind; they are dropped here.
    std::erase_if(windows_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    if (std::any_of(windows_.begin(), windows_.end(), [window](const QPointer<QWidget>& w) { return w == window; }))
        return;
    windows_.emplace_back(window);
    window->installEventFilter(this);
}

bool ChartRenderBudget::mayRender(int waits) const
{
    // With a budget of 8 ms and 9 spent, waits of 0 or 1 are refused and 2 draws.
    return !enabled() || spentMs_ < budgetMs_ || waits >= kMaxWaits;
}

bool ChartRenderBudget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::UpdateRequest)
        beginUpdate();
    return QObject::eventFilter(watched, event);
}

} // namespace veltrane
