#include "shell/ShellContextParts.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/Symbols.h"
#include "shell/MainShellWindow.h"

#include <QTimer>

#include <functional>
#include <utility>

namespace veltrane {

bool isDrillOrReplayJournalAccount(const QString& account)
{
    const QString trimmed = account.trimmed();
    return trimmed.isEmpty() || trimmed.compare(QLatin1String("SIM"), Qt::CaseInsensitive) == 0
           || trimmed.contains(QLatin1String("REPLAY"), Qt::CaseInsensitive);
}

bool contextReplyFitsChart(const ChartCanvasV3& chart, const QString& asked)
{
    return canonicalSymbol(chart.symbol()) == canonicalSymbol(asked);
}

void startKick(QObject* owner, const char* name, int delayMs, std::function<void()> action)
{
    auto* timer = new QTimer(owner);
    timer->setObjectName(QLatin1String(name));
    timer->setSingleShot(true);
    timer->setInterval(delayMs);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, action = std::move(action)] {
        timer->deleteLater();
        action();
    });
    timer->start();
}

} // namespace veltrane
