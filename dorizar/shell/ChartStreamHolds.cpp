#include "shell/ChartStreamHolds.h"

#include "shell/MainShellWindow.h"
#include "shell/ShellChartHelpers.h"

namespace veltrane {

ChartStreamHolds::ChartStreamHolds(MainShellWindow& shell) : shell_(shell)
{
}

void ChartStreamHolds::hold(QObject* holder, const QString& symbol)
{
    if (!holds_.contains(holder))
        connect(holder, &QObject::destroyed, this, [this](QObject* gone) { onHolderDestroyed(gone); });
    QString& held = holds_[holder];
    if (held != symbol)
        moveHold(held, symbol);
}

void ChartStreamHolds::release(QObject* holder)
{
    const auto held = holds_.find(holder);
    if (held == holds_.end())
        return;
    invokeStreamSymbol(&shell_, "unsubscribeDepth", held.value());
    held.value().clear();
}

void ChartStreamHolds::moveHold(QString& held, const QString& symbol)
{
    invokeStreamSymbol(&shell_, "subscribeDepth", symbol);
    invokeStreamSymbol(&shell_, "unsubscribeDepth", held);
    held = symbol;
}

void ChartStreamHolds::onHolderDestroyed(QObject* gone)
{
    invokeStreamSymbol(&shell_, "unsubscribeDepth", holds_.take(gone));
}

} // namespace veltrane
