// Frame preparation: advancing the view's time-based state (the time scale's kinetic
// scroll and spacing animation, the price scale's easing), the hovered bar, and the three keys
// the paint path compares to choose between a full render, the live pass and a copy.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartBuildJob.h"
#include "charts/ChartNavigationDrags.h"

#include "marketdata/DepthBook.h"
#include "settings/DisplayZone.h"
#include "studies/ChartStudyList.h"
#include "ui/Fnv1a64.h"

#include <QElapsedTimer>

#include <cmath>

namespace veltrane {

namespace {

constexpr double kFirstFrameMs = 16.0;
constexpr double kMaxFrameStepMs = 100.0;
constexpr double kRecentInteractionMs = 250.0;
constexpr int64_t kLastIntradayIntervalMs = 86399999;

// The orders, the position, alerts, trade marks, time bands, drawings, hover and the
// session-stats and price-limit overlays are painted by the live pass over the base: a
// paper order each second or the position's last must not render the chart whole.
uint64_t overlayKey(const ChartCanvasParts& chart, uint64_t drawingGeneration)
{
    const ChartTradingLayer& trading = chart.overlays.trading;
    ChartOverlayKeyInputs in;
    in.tradeOverlayRevision = trading.tradeOverlayRevision();
    in.timeBandsRevision = chart.timeBandLayer.revision();
    in.alertLineRevision = trading.alertLineRevision();
    in.hoverGeneration = chart.hover.generation();
    in.tradingDrag = trading.dragKey();
    in.orders = &trading.workingOrders();
    in.positionQty = trading.position().qty;
    in.positionAvg = trading.position().avg;
    in.positionLast = trading.position().last;
    in.tradingOverlayGeneration = trading.generation();
    in.levelRevision = chart.ownerInputs.levelRevision;
    in.drawingGeneration = drawingGeneration;
    in.priceLimits = chart.overlaySwitches.isPriceLimitsEnabled();
    in.sessionStats = chart.overlaySwitches.isSessionStatsEnabled();
    in.gammaLevels = chart.overlaySwitches.isGexEnabled();
    in.trendPanel = chart.trendPanel.rect();
    in.studyLegend = chart.studyLegend.rect();
    return ChartFrameKeys::overlay(in);
}

} // namespace

uint64_t ChartCanvasV3::prepareFrame()
{
    refreshLiveState();

    const double t = double(clocks_.steadyMs());
    const double dtMs = motion_.lastFrameMs > 0 ? t - motion_.lastFrameMs : kFirstFrameMs;
    motion_.lastFrameMs = t;
    const double dtSec = std::clamp(dtMs, 0.0, kMaxFrameStepMs) / 1000.0;

    time_.advanceKinetic(dtSec, build_.loadedBars());
    // The plot width before this frame's layout.
    time_.advanceSpacing(dtSec, float(surface_.width) - kChartPlotLeft - kChartPriceAxisWidth, build_.loadedBars(),
                         frame_.knownBarCount);

    if (gesture_.panning() || gesture_.priceAxisDragging() || time_.isMoving())
        motion_.lastInteractionMs = t;
    motion_.recentInteraction = t - motion_.lastInteractionMs < kRecentInteractionMs;

    refreshLiveState();
    if (history_.takeStaleRefresh(clocks_.wallMs(), {flags_.live, build_.loading(), flags_.replay, !identity_.symbol.isEmpty()}))
        emit historyRequested(identity_.symbol, identity_.timeframe);

    QElapsedTimer layoutTime;
    layoutTime.start();
    layoutFrame();
    // Stale study outputs are computed here when no build of them is in flight, or take
    // in the forming bar after a fresh install.
    if (studyBuild_.computeNow(studyList_.get(), chartBarsOf(build_.workspace().get()),
                               ChartStudyBuild::overOf(identity_, isLive(), series_.usesPlainPrices())))
        ++perf.studyCompute;
    perf.geomNs += double(layoutTime.nsecsElapsed());

    price_.ease(dtSec, visibleBarCount() != 0, gesture_.panning() || gesture_.priceAxisDragging());
    const ChartViewport shown = displayedViewport();
    hover_.setBar(gesture_.panning() ? kNoHoverBar
                                     : hover_.barUnder(plot_, shown, time_.view().firstBar, visibleBarCount()));
    pump_.setAnimating(motion_.recentInteraction || price_.isEasing() || time_.isMoving());

    // The pictures may be kept for the new displayed range.
    if (layers_.needsRecording(price_.displayLow(), price_.displayHigh(), price_.isEasing(), plot_.scaleMode == 1,
                               ChartFrameKeys::layer(layerKeyInputs())))
        recordLayers();
    if (!isHeatmapEnabled() || heat_.store().size() == 0) {
        heat_.dropLayer();
    } else {
        const uint64_t heatKey = ChartFrameKeys::fold(ChartFrameKeys::heatView(layerKeyInputs()), heat_.generation());
        if (visibleBarCount() > 0 && !ChartNavigationDrags::viewInMotion(gesture_, time_) && heat_.ask(heatKey, heat_.building()))
            recordHeatLayer();
    }
    return frameKey();
}

// New study results, a heat request and the minute change the chrome and the study panes;
// the base changes with them only once new layers are drawn, which the paint path sees.
uint64_t ChartCanvasV3::contentKey() const
{
    return ChartFrameKeys::foldLiveContent(baseContentKey(), studyBuild_.resultsVersion(), heat_.generation(), clocks_.wallMs());
}

uint64_t ChartCanvasV3::baseContentKey() const
{
    ChartContentKeyInputs in;
    in.surfaceWidth = surface_.width;
    in.surfaceHeight = surface_.height;
    in.studyGeneration = studyBuild_.generation();
    in.zoneGeneration = displayZoneGeneration();
    in.plot = plot_;
    in.percentBase = price_.percentBase();
    in.viewBoundStudy = ChartFrameKeys::overlayStudyShown(studyList_.get(), false);
    in.priceBoundStudy = ChartFrameKeys::overlayStudyShown(studyList_.get(), true);
    in.view = time_.view();
    in.pixelOffset = int64_t(frame_.pixelOffset);
    in.visibleBars = visibleBarCount();
    in.loadedBars = build_.loadedBars();
    in.scaleFactor = price_.scaleFactor();
    in.centerOffset = price_.centerOffset();
    in.displayLow = price_.displayLow();
    in.displayHigh = price_.displayHigh();
    in.grid = roles_.gridActive;
    in.linkTag = identity_.linkTag();
    in.label = fnv1a64(identity_.displayLabel.isEmpty() ? identity_.symbol : identity_.displayLabel);
    in.film = roles_.film;
    in.lastPrice = live_.lastPrice;
    in.liveBarValid = live_.liveBar.valid;
    in.liveBarFlag = live_.liveBar.flag;
    in.areaFill = series_.areaFill();
    in.volumeProfile = switches_.volumeProfile;
    in.sessionVolumeProfile = switches_.sessionVolumeProfile;
    in.nakedPoc = switches_.nakedPoc;
    in.developingVa = switches_.developingVa;
    in.heatmap = switches_.heatmap;
    in.heatInstalled = heat_.installed();
    in.heatShown = heat_.showsInBase(ChartFrameKeys::heatView(layerKeyInputs()), isHeatmapEnabled(), visibleBarCount() > 0, ChartNavigationDrags::viewInMotion(gesture_, time_));
    in.chartType = series_.chartType();
    in.themeFingerprint = look_.fingerprint;
    in.chainGeneration = chain_.generation;
    in.live = flags_.live;
    in.loading = build_.loading();
    in.compareGeneration = compare_.generation();
    in.tool = int(tool_.current());
    in.extraPriceTag = extraPriceTag;
    in.panes = &frame_.studyPanes.rects;
    in.studyLayout = studyLayoutKey();
    return ChartFrameKeys::baseContent(in);
}

uint64_t ChartCanvasV3::sceneKey() const
{
    ChartSceneMotion motion;
    motion.firstBar = time_.view().firstBar;
    motion.pixelOffset = int64_t(frame_.pixelOffset);
    motion.recentInteraction = motion_.recentInteraction;
    motion.chartType = series_.chartType();
    motion.lastPrice = live_.lastPrice;
    motion.liveBar = &live_.liveBar;
    return ChartFrameKeys::scene(baseContentKey(), motion);
}

uint64_t ChartCanvasV3::frameKey() const
{
    uint64_t key =
        ChartFrameKeys::foldLiveContent(sceneKey(), studyBuild_.resultsVersion(), heat_.generation(), clocks_.wallMs());
    key = ChartFrameKeys::fold(key, uint64_t(int64_t(hover_.x())));
    key = ChartFrameKeys::fold(key, uint64_t(int64_t(hover_.y())));
    key = ChartFrameKeys::foldScaled(key, hover_.externalFraction(), 1000);
    key = ChartFrameKeys::fold(key, uint64_t(hover_.externalTime()));
    key = ChartFrameKeys::fold(key, hover_.bar());
    key = ChartFrameKeys::foldScaled(key, live_.lastPrice, 100);
    key = ChartFrameKeys::foldLiveBarPrices(key, live_.liveBar);
    key = ChartFrameKeys::fold(key, overlayKey(parts(), drawingGeneration));
    // The gamma levels, events and period levels are painted by the live pass over the
    // base: the feed's minute reaches every chart at once and must not render them whole.
    // A new ladder records the layers, and that renders in full.
    key = ChartFrameKeys::fold(key, market_.overlayKey());
    // The bar-close countdown ticks every second.
    if (!flags_.replay && flags_.live && identity_.timeframeMs >= 1 && identity_.timeframeMs <= kLastIntradayIntervalMs)
        key = ChartFrameKeys::fold(key, uint64_t(depthClockMs() / 1000));
    // The economic countdown ticks too, and the price-limit wording follows the minute.
    if (ChartEconMarkerPainter(market_.econEvents(), depthClockMs()).countdownDue())
        key = ChartFrameKeys::fold(key, uint64_t(depthClockMs() / 1000));
    if (switches_.priceLimits)
        key = ChartFrameKeys::fold(key, uint64_t(depthClockMs() / 60000));
    return key;
}

} // namespace veltrane
