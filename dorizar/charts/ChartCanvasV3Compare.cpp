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

namespace {

// The compare painter over the chart's bars in view, its displayed range and the spread
// pane's rows.
ChartComparePainter comparePainter(const ChartCompareState& compare, const ChartViewport& viewport,
                                   const ChartPlotGeometry& plot, const ChartTheme& theme,
                                   const ChartWorkspaceBuild& build, const ChartFrameLayout& frame,
                                   const ChartPriceScale& price, const QString& symbol, float width)
{
    return ChartComparePainter(
        compare, {viewport, plot, theme, build.loadedBars(), int64_t(frame.firstVisibleBar), frame.visibleBarCount,
                  [&build](int64_t bar) { return tradedCloseOf(build.barAt(bar)); },
                  [&build](int64_t bar) { return build.barAt(bar)[chart_slot::kTime]; }, price.displayLow(),
                  price.displayHigh(), symbol, width, frame.spreadPaneTop, frame.spreadPaneHeight});
}

} // namespace

void ChartCanvasV3::drawCompareOverlay(QPainter& painter)
{
    const ChartViewport vp = viewport(time_.view(), price_.displayLow(), price_.displayHigh());
    comparePainter(compare_, vp, plot_, look_.theme, build_, frame_, price_, identity_.symbol, float(width()))
        .paintOverlay(painter);
}

void ChartCanvasV3::drawSpreadPane(QPainter& painter)
{
    const ChartViewport vp = viewport(time_.view(), price_.displayLow(), price_.displayHigh());
    comparePainter(compare_, vp, plot_, look_.theme, build_, frame_, price_, identity_.symbol, float(width()))
        .paintSpreadPane(painter);
}

} // namespace veltrane
