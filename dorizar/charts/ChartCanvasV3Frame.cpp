// Frame preparation: advancing the view's time-based state (the time scale's kinetic
// scroll and spacing animation, the price scale's easing), the hovered bar, and the three keys
// the paint path compares to choose between a full render, the live pass and a copy.
#include "charts/ChartCanvasV3.h"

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

} // namespace

void ChartCanvasV3::startKineticScroll(double barsPerSecond)
{
    time_.startKinetic(barsPerSecond);
    markFrameDirty();
}

void ChartCanvasV3::stopKineticScroll()
{
    gesture_.dropVelocitySample();
    time_.stopKinetic();
}

void ChartCanvasV3::startSpacingAnimation(float targetSpacing, float anchorX, bool anchorAtLastBar)
{
    if (time_.startSpacingAnimation(targetSpacing, anchorX, anchorAtLastBar))
        markFrameDirty();
}

void ChartCanvasV3::stopViewAnimations()
{
    stopKineticScroll();
    time_.stopAnimations();
}

// Only a new symbol or timeframe calls this, and both start from a still view.
void ChartCanvasV3::resetInteraction()
{
    gesture_.cancel();
    gestureMode = GestureMode::None;
    tradingLines_.cancelDrags();
    stopViewAnimations();
    unsetCursor();
    // A result parked during a drag belongs to the old symbol or timeframe.
    build_.forgetPendingWork();
}

void ChartCanvasV3::requestStaleHistory()
{
    // A replayed chart is fed by its replay, never by the history source.
    if (flags_.live || build_.loading() || flags_.replay || identity_.symbol.isEmpty())
        return;
    const int64_t now = nowMs();
    if (!history_.takeStaleRefresh(now))
        return;
    emit historyRequested(identity_.symbol, identity_.timeframe);
}

uint64_t ChartCanvasV3::findHoverBar() const
{
    if (gesture_.panning())
        return kNoHoverBar;
    const int64_t visible = visibleBarCount();
    if (visible <= 0 || !hover_.shown())
        return kNoHoverBar;
    const float x = float(hover_.x());
    const float y = float(hover_.y());
    if (x < plot_.left || x > plot_.left + plot_.width || y < plot_.top || y > plot_.top + plot_.height)
        return kNoHoverBar;
    const uint64_t lastVisible = time_.view().firstBar + uint64_t(visible) - 1;
    return std::min(lastVisible, viewport(time_.view(), price_.displayLow(), price_.displayHigh()).xToBar(x));
}

uint64_t ChartCanvasV3::prepareFrame()
{
    refreshLiveState();

    const double t = double(steadyMs());
    const double dtMs = motion_.lastFrameMs > 0 ? t - motion_.lastFrameMs : kFirstFrameMs;
    motion_.lastFrameMs = t;
    const double dtSec = std::clamp(dtMs, 0.0, kMaxFrameStepMs) / 1000.0;

    time_.advanceKinetic(dtSec, loadedBars());
    // The plot width before this frame's layout.
    time_.advanceSpacing(dtSec, float(surface_.width) - kChartPlotLeft - kChartPriceAxisWidth, loadedBars(),
                         frame_.knownBarCount);

    if (gesture_.panning() || gesture_.priceAxisDragging() || time_.isMoving())
        motion_.lastInteractionMs = t;
    motion_.recentInteraction = t - motion_.lastInteractionMs < kRecentInteractionMs;

    refreshLiveState();
    requestStaleHistory();

    QElapsedTimer layoutTime;
    layoutTime.start();
    layoutFrame();
    ensureStudiesCurrent();
    perf.geomNs += double(layoutTime.nsecsElapsed());

    price_.ease(dtSec, visibleBarCount() != 0, gesture_.panning() || gesture_.priceAxisDragging());
    hover_.setBar(findHoverBar());
    pump_.animationRunning =
        motion_.recentInteraction || price_.isEasing() || time_.isMoving();

    prepareLayers();
    return frameKey();
}

// New study results, a heat request and the minute change the chrome and the study panes;
// the base changes with them only once new layers are drawn, which the paint path sees.
uint64_t ChartCanvasV3::contentKey() const
{
    return ChartFrameKeys::foldLiveContent(baseContentKey(), studyBuild_.resultsVersion(), heat_.generation(), nowMs());
}

uint64_t ChartCanvasV3::baseContentKey() const
{
    uint64_t key = foldKey(kKeySeed, uint64_t(surface_.width));
    key = foldKey(key, uint64_t(surface_.height));
    key = foldKey(key, studyBuild_.generation());
    key = foldKey(key, displayZoneGeneration());
    key = foldKey(key, uint64_t(plot_.scaleMode));
    key = ChartFrameKeys::foldFlag(key, plot_.inverted);
    key = foldScaled(key, price_.percentBase(), 1000);
    if (ChartFrameKeys::overlayStudyShown(studyList_.get(), false)) {
        key = foldKey(key, time_.view().firstBar);
        key = foldKey(key, uint64_t(int64_t(pixelOffset())));
    }
    key = foldKey(key, uint64_t(visibleBarCount()));
    key = foldKey(key, uint64_t(time_.view().barCount));
    key = foldScaled(key, time_.view().barSpacing, 100);
    key = foldScaled(key, price_.scaleFactor(), 1000);
    key = foldScaled(key, price_.centerOffset(), 1000);
    key = ChartFrameKeys::foldFlag(key, roles_.gridActive);
    key = foldKey(key, uint64_t(identity_.linkTag));
    key = foldKey(key, fnv1a64(identity_.displayLabel.isEmpty() ? identity_.symbol : identity_.displayLabel));
    key = ChartFrameKeys::foldFlag(key, roles_.film);
    key = foldKey(key, uint64_t(loadedBars()));
    key = foldScaled(key, price_.displayLow(), 1000);
    key = foldScaled(key, price_.displayHigh(), 1000);
    if (ChartFrameKeys::overlayStudyShown(studyList_.get(), true))
        key = foldScaled(key, live_.lastPrice, 100);
    if (live_.liveBar.valid)
        key = foldKey(key, uint64_t(live_.liveBar.flag));
    key = ChartFrameKeys::foldFlag(key, series_.areaFill());
    key = ChartFrameKeys::foldFlag(key, switches_.volumeProfile);
    key = ChartFrameKeys::foldFlag(key, switches_.sessionVolumeProfile);
    key = ChartFrameKeys::foldFlag(key, switches_.nakedPoc);
    key = ChartFrameKeys::foldFlag(key, switches_.developingVa);
    key = ChartFrameKeys::foldFlag(key, switches_.heatmap);
    // A re-recorded heat picture must reach the screen, also when it arrives from the pool;
    // a request alone leaves the old one drawn.
    key = foldKey(key, heat_.installed());
    key = ChartFrameKeys::foldFlag(key, heatLayerShown());
    key = foldKey(key, uint64_t(series_.chartType()));
    key = foldKey(key, themeFingerprint());
    key = foldKey(key, chain_.generation);
    key = ChartFrameKeys::foldFlag(key, flags_.live);
    key = ChartFrameKeys::foldFlag(key, build_.loading());
    key = foldKey(key, compare_.generation());
    key = foldKey(key, uint64_t(tool_.tool));
    key = foldScaled(key, extraPriceTag, 100);
    for (const StudyPaneRect& pane : studyPanes().rects) {
        key = foldKey(key, uint64_t(std::lround(pane.top)));
        key = foldKey(key, uint64_t(std::lround(pane.height)));
    }
    return foldKey(key, studyLayoutKey());
}

uint64_t ChartCanvasV3::sceneKey() const
{
    ChartSceneMotion motion;
    motion.firstBar = time_.view().firstBar;
    motion.pixelOffset = int64_t(pixelOffset());
    motion.recentInteraction = motion_.recentInteraction;
    motion.chartType = series_.chartType();
    motion.lastPrice = live_.lastPrice;
    motion.liveBar = &live_.liveBar;
    return ChartFrameKeys::scene(baseContentKey(), motion);
}

// The orders, the position, alerts, trade marks, time bands, drawings, hover and the
// session-stats and price-limit overlays are painted by the live pass over the base: a
// paper order each second or the position's last must not render the chart whole.
uint64_t ChartCanvasV3::overlayKey() const
{
    uint64_t key = foldKey(kKeySeed, uint64_t(inputs_.tradeOverlayRevision));
    key = foldKey(key, uint64_t(timeBands_.revision()));
    key = foldKey(key, uint64_t(inputs_.alertLineRevision));
    key = foldKey(key, hover_.generation());
    key = foldKey(key, tradingLines_.dragKey());
    // Orders and the position come without a revision: their values stand in for one.
    for (const PaperOrder& order : inputs_.paperOrders) {
        key = foldKey(key, uint64_t(order.id));
        key = foldKey(key, uint64_t(int64_t(order.qty)));
        key = foldBits(key, order.price);
        key = ChartFrameKeys::foldFlag(key, order.kind == QLatin1String("STP"));
    }
    key = foldKey(key, uint64_t(int64_t(inputs_.paperPosition.qty)));
    key = foldBits(key, inputs_.paperPosition.avg);
    key = foldKey(key, tradingOverlayGeneration_);
    key = foldKey(key, uint64_t(inputs_.levelRevision));
    key = foldKey(key, drawingGeneration);
    key = ChartFrameKeys::foldFlag(key, switches_.priceLimits);
    // Switching the box off must reach the screen as switching it on does.
    key = ChartFrameKeys::foldFlag(key, switches_.sessionStats);
    // The box and the gamma labels keep clear of the trend panel, which the chrome lays
    // out after them.
    if (switches_.sessionStats || isGexEnabled())
        key = foldBits(foldBits(key, trendPanel_.rect().right()), trendPanel_.rect().bottom());
    // The gamma levels keep clear of the study legend, laid out after them as well.
    if (isGexEnabled()) {
        const QRectF legend = legendRows_.rect();
        key = foldBits(foldBits(key, legend.right()), legend.top());
        key = foldBits(key, legend.bottom());
    }
    if (inputs_.paperPosition.qty != 0)
        key = foldScaled(key, inputs_.paperPosition.last, 100);
    return key;
}

uint64_t ChartCanvasV3::frameKey() const
{
    uint64_t key =
        ChartFrameKeys::foldLiveContent(sceneKey(), studyBuild_.resultsVersion(), heat_.generation(), nowMs());
    key = foldKey(key, uint64_t(int64_t(hover_.x())));
    key = foldKey(key, uint64_t(int64_t(hover_.y())));
    key = foldScaled(key, hover_.externalFraction(), 1000);
    key = foldKey(key, uint64_t(hover_.externalTime()));
    key = foldKey(key, hover_.bar());
    key = foldScaled(key, live_.lastPrice, 100);
    key = ChartFrameKeys::foldLiveBarPrices(key, live_.liveBar);
    key = foldKey(key, overlayKey());
    // The gamma levels, events and period levels are painted by the live pass over the
    // base: the feed's minute reaches every chart at once and must not render them whole.
    // A new ladder records the layers, and that renders in full.
    key = foldKey(key, market_.overlayKey());
    // The bar-close countdown ticks every second.
    if (!flags_.replay && flags_.live && identity_.timeframeMs >= 1 && identity_.timeframeMs <= kLastIntradayIntervalMs)
        key = foldKey(key, uint64_t(depthClockMs() / 1000));
    // The economic countdown ticks too, and the price-limit wording follows the minute.
    if (econCountdownDue())
        key = foldKey(key, uint64_t(depthClockMs() / 1000));
    if (switches_.priceLimits)
        key = foldKey(key, uint64_t(depthClockMs() / 60000));
    return key;
}

} // namespace veltrane
