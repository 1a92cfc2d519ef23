// A second symbol on the chart: its closes by bar time, built off the GUI thread from
// the stored history, drawn rebased onto the chart's price and as a spread pane.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartBuildJob.h"
#include "charts/ChartPaint.h"
#include "charts/CompareSeriesData.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/WorkspaceBuildService.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

// -- state --

void ChartCanvasV3::setCompareSymbol(const QString& symbol)
{
    if (!compare_.setSymbol(symbol, identity_.symbol))
        return;
    if (compare_.isActive()) {
        emit historyRequested(compare_.symbol(), identity_.timeframe);
        rebuildCompareSeries();
    }
    invalidateLayers();
    markFrameDirty();
    update();
}

void ChartCanvasV3::setCompareSpread(bool on)
{
    if (!compare_.setSpread(on))
        return;
    invalidateLayers();
    markFrameDirty();
    update();
}

// No follow-up flag: a body stored during a build comes with the next historyIngested.
void ChartCanvasV3::rebuildCompareSeries()
{
    if (!compare_.canBuild())
        return;
    const QByteArray body =
        SnapshotStore::instance().historyJson(compare_.symbol(), storeTimeframeKey(identity_.timeframe));
    if (!compare_.takeBody(body))
        return;
    compare_.noteSubmitted(
        build_.service().submit([body]() -> std::shared_ptr<void> { return buildCompareSeries(body); }));
}

// -- painting --

void ChartCanvasV3::drawCompareOverlay(QPainter& painter)
{
    const ChartViewport vp = viewport(time_.view(), price_.displayLow(), price_.displayHigh());
    comparePainter(vp).paintOverlay(painter);
}

void ChartCanvasV3::drawSpreadPane(QPainter& painter)
{
    const ChartViewport vp = viewport(time_.view(), price_.displayLow(), price_.displayHigh());
    comparePainter(vp).paintSpreadPane(painter);
}

ChartComparePainter ChartCanvasV3::comparePainter(const ChartViewport& viewport) const
{
    return ChartComparePainter(
        compare_, {viewport, plot_, look_.theme, build_.loadedBars(), int64_t(firstVisibleBar()), visibleBarCount(),
                   [this](int64_t bar) { return tradedCloseOf(barAt(bar)); },
                   [this](int64_t bar) { return barAt(bar)[chart_slot::kTime]; }, price_.displayLow(), price_.displayHigh(),
                   identity_.symbol, float(width()), frame_.spreadPaneTop, frame_.spreadPaneHeight});
}

} // namespace veltrane
