// The history feed and the frame surface the TPO and footprint windows share.
#include "profiles/ProfileSymbolWindow.h"

#include "marketdata/DepthBook.h"
#include "marketdata/WorkspaceBuildService.h"
#include "services/Logger.h"

#include <QShowEvent>

namespace veltrane {

ProfileSymbolWindow::ProfileSymbolWindow(EngineHandle* engine, const char* logName, QWidget* parent)
    : QWidget(parent), buildService_(&WorkspaceBuildService::instance()), engine_(engine), logName_(logName)
{
}

void ProfileSymbolWindow::onPollHeartbeat(const QString& symbol)
{
    if (sameProfileSymbol(symbol_, symbol))
        feed_.noteHeartbeat(depthClockMs());
}

void ProfileSymbolWindow::onPollFailed(const QString& symbol, const QString& reason)
{
    if (!sameProfileSymbol(symbol_, symbol) || !feed_.noteFailure())
        return;
    logFormat(LogLevel::Info, "{}: (symbol,tpo) poll failed for {}: {}", logName_, symbol.toStdString(),
              reason.toStdString());
}

void ProfileSymbolWindow::onHistoryIngested(const QString& symbol, const QString& timeframe)
{
    if (!sameProfileSymbol(symbol_, symbol) || timeframe != profileTimeframe())
        return;
    rebuildFromStoredHistory();
    feed_.dirty = true;
}

void ProfileSymbolWindow::repaintTick()
{
    feed_.countRepaintTick(symbol_, hasData());
    if (feed_.takeDirty())
        update();
}

void ProfileSymbolWindow::pollTick()
{
    if (feed_.pollingEnabled && !symbol_.isEmpty() && isVisible() && feed_.heartbeatDue(depthClockMs()))
        fetchHistory();
}

QImage ProfileSymbolWindow::shotSurfaceImage() const
{
    return surface_.copy();
}

void ProfileSymbolWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    feed_.dirty = true;
    if (feed_.pollingEnabled && !symbol_.isEmpty() && feed_.heartbeatDue(depthClockMs()))
        fetchHistory();
}

} // namespace veltrane
