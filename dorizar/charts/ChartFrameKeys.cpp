/*
 * Reduces what a chart frame shows to 64-bit cache keys, each a chain of fold steps that starts
 * from kSeed or from a key passed in. Every step mixes into the running hash, so the order and
 * number of folds are part of the key. scene extends a base content key with scroll, interaction
 * and, for non-zero chart types, prices; overlay, layer, layerRaster and heatView start afresh.
 * Nothing is stored between calls. A value left out of a key cannot change it, so whatever a
 * cached picture shows has to enter its key or one checked beside it.
 */
#include "charts/ChartFrameKeys.h"

#include "charts/ChartFrameLayout.h"
#include "charts/ChartLiveBar.h"
#include "paper/PaperOrder.h"
#include "studies/ChartStudyList.h"

#include <array>
#include <bit>
#include <cmath>

namespace veltrane {

namespace {

constexpr uint64_t kFlagOn = 0x9e37;

// Overlays of these studies move with the view, so the cached layers do too.
constexpr std::array<const char*, 11> kViewBoundStudies = {
    "greeks", "payoff", "deltacone", "vegacone", "cone", "algocone", "sigma", "rr", "swings", "srzones", "sessions"};
// The first eight of them also follow the last trade price.
constexpr size_t kPriceBoundStudies = 8;

} // namespace

uint64_t ChartFrameKeys::foldScaled(uint64_t hash, double value, double scale)
{
    // Rounding drops small changes: at scale 100, 100.001 and 100.004 both enter as 10000, while
    // 100.006 enters as 10001. llround gives no dependable result beyond the int64 range, about
    // 9.22e18, so larger values and NaN go in by their bits.
    const double scaled = value * scale;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e18)
        return foldBits(hash, scaled);
    return fold(hash, uint64_t(std::llround(scaled)));
}

uint64_t ChartFrameKeys::foldBits(uint64_t hash, double value)
{
    // Exact bits mean the smallest change counts, and 0.0 and -0.0 give different keys.
    return fold(hash, std::bit_cast<uint64_t>(value));
}

uint64_t ChartFrameKeys::foldFlag(uint64_t hash, bool on)
{
    return fold(hash, on ? kFlagOn : 0);
}

uint64_t ChartFrameKeys::foldLiveBarPrices(uint64_t key, const ChartLiveBar& bar)
{
    if (!bar.valid)
        return key;
    key = foldScaled(key, bar.open, 100);
    key = foldScaled(key, bar.high, 100);
    key = foldScaled(key, bar.low, 100);
    return foldScaled(key, bar.close, 100);
}

uint64_t ChartFrameKeys::foldLiveContent(uint64_t key, uint64_t studyResults, uint64_t heatGeneration, int64_t nowMs)
{
    key = fold(key, studyResults);
    key = fold(key, heatGeneration);
    // Whole minutes only: 119,999 ms folds 1 and 120,000 folds 2, so time leaves the key alone
    // within a minute.
    return fold(key, uint64_t(nowMs / 60000));
}

uint64_t ChartFrameKeys::scene(uint64_t baseContent, const ChartSceneMotion& motion)
{
    uint64_t key = fold(baseContent, motion.firstBar);
    key = fold(key, uint64_t(motion.pixelOffset));
    key = foldFlag(key, motion.recentInteraction);
    // For chart type 0 the last price and the running bar stay out, so a tick alone does not
    // change what is added here.
    if (motion.chartType != 0) {
        key = foldScaled(key, motion.lastPrice, 100);
        if (motion.liveBar != nullptr)
            key = foldLiveBarPrices(key, *motion.liveBar);
    }
    return key;
}

uint64_t ChartFrameKeys::baseContent(const ChartContentKeyInputs& in)
{
    uint64_t key = fold(kSeed, uint64_t(in.surfaceWidth));
    key = fold(key, uint64_t(in.surfaceHeight));
    key = fold(key, in.studyGeneration);
    key = fold(key, in.zoneGeneration);
    key = fold(key, uint64_t(in.plot.scaleMode));
    key = foldFlag(key, in.plot.inverted);
    key = foldScaled(key, in.percentBase, 1000);
    // Scrolling enters only when a shown overlay moves with the view. Otherwise a pan leaves these
    // steps out and shows up in scene, which folds the first bar and the offset unconditionally.
    if (in.viewBoundStudy) {
        key = fold(key, in.view.firstBar);
        key = fold(key, uint64_t(in.pixelOffset));
    }
    key = fold(key, uint64_t(in.visibleBars));
    key = fold(key, uint64_t(in.view.barCount));
    key = foldScaled(key, in.view.barSpacing, 100);
    key = foldScaled(key, in.scaleFactor, 1000);
    key = foldScaled(key, in.centerOffset, 1000);
    key = foldFlag(key, in.grid);
    key = fold(key, uint64_t(in.linkTag));
    key = fold(key, in.label);
    key = foldFlag(key, in.film);
    key = fold(key, uint64_t(in.loadedBars));
    key = foldScaled(key, in.displayLow, 1000);
    key = foldScaled(key, in.displayHigh, 1000);
    if (in.priceBoundStudy)
        key = foldScaled(key, in.lastPrice, 100);
    // A running bar with flag 0 still differs from no running bar, since folding 0 multiplies the
    // hash once more.
    if (in.liveBarValid)
        key = fold(key, uint64_t(in.liveBarFlag));
    key = foldFlag(key, in.areaFill);
    key = foldFlag(key, in.volumeProfile);
    key = foldFlag(key, in.sessionVolumeProfile);
    key = foldFlag(key, in.nakedPoc);
    key = foldFlag(key, in.developingVa);
    key = foldFlag(key, in.heatmap);
    // A re-recorded heat picture must reach the screen, also when it arrives from the pool;
    // a request alone leaves the old one drawn.
    key = fold(key, in.heatInstalled);
    key = foldFlag(key, in.heatShown);
    key = fold(key, uint64_t(in.chartType));
    key = fold(key, in.themeFingerprint);
    key = fold(key, in.chainGeneration);
    key = foldFlag(key, in.live);
    key = foldFlag(key, in.loading);
    key = fold(key, in.compareGeneration);
    key = fold(key, uint64_t(in.tool));
    key = foldScaled(key, in.extraPriceTag, 100);
    if (in.panes != nullptr) {
        for (const StudyPaneRect& pane : *in.panes) {
            // Pane edges enter as whole pixels: tops of 299.6 and 300.4 both fold 300.
            key = fold(key, uint64_t(std::lround(pane.top)));
            key = fold(key, uint64_t(std::lround(pane.height)));
        }
    }
    return fold(key, in.studyLayout);
}

uint64_t ChartFrameKeys::overlay(const ChartOverlayKeyInputs& in)
{
    uint64_t key = fold(kSeed, uint64_t(in.tradeOverlayRevision));
    key = fold(key, uint64_t(in.timeBandsRevision));
    key = fold(key, uint64_t(in.alertLineRevision));
    key = fold(key, in.hoverGeneration);
    key = fold(key, in.tradingDrag);
    if (in.orders != nullptr) {
        for (const PaperOrder& order : *in.orders) {
            key = fold(key, uint64_t(order.id));
            key = fold(key, uint64_t(int64_t(order.qty)));
            key = foldBits(key, order.price);
            key = foldFlag(key, order.kind == QLatin1String("STP"));
        }
    }
    key = fold(key, uint64_t(int64_t(in.positionQty)));
    key = foldBits(key, in.positionAvg);
    key = fold(key, in.tradingOverlayGeneration);
    key = fold(key, uint64_t(in.levelRevision));
    key = fold(key, in.drawingGeneration);
    key = foldFlag(key, in.priceLimits);
    // Switching the box off must reach the screen as switching it on does.
    key = foldFlag(key, in.sessionStats);
    if (in.sessionStats || in.gammaLevels)
        key = foldBits(foldBits(key, in.trendPanel.right()), in.trendPanel.bottom());
    // The trend panel counts for the session stats and the gamma levels, the legend only for the
    // latter; with them off, a moved legend leaves the key alone.
    if (in.gammaLevels) {
        key = foldBits(foldBits(key, in.studyLegend.right()), in.studyLegend.top());
        key = foldBits(key, in.studyLegend.bottom());
    }
    // With no position its last price is left out, so quotes do not change the key; with one, the
    // price enters at cents.
    if (in.positionQty != 0)
        key = foldScaled(key, in.positionLast, 100);
    return key;
}

uint64_t ChartFrameKeys::layer(const ChartLayerKeyInputs& in)
{
    uint64_t key = kSeed;
    key = fold(key, uint64_t(in.surfaceWidth));
    key = fold(key, uint64_t(in.surfaceHeight));
    key = fold(key, in.studyGeneration);
    key = fold(key, in.studyResults);
    key = fold(key, in.view.firstBar);
    key = fold(key, uint64_t(in.view.barCount));
    key = fold(key, uint64_t(in.visibleBars));
    key = foldScaled(key, in.barSpacingPx, 100);
    if (in.chartType != 0) {
        key = foldScaled(key, in.lastPrice, 100);
        key = fold(key, in.live ? 1 : 0);
    }
    key = fold(key, in.studyLayout);
    // Both states of a switch take a step, so the later folds keep their places whichever switches
    // are on.
    key = fold(key, in.volumeProfile ? 1 : 0);
    key = fold(key, in.sessionVolumeProfile ? 2 : 0);
    key = fold(key, in.nakedPoc ? 4 : 0);
    key = fold(key, in.developingVa ? 8 : 0);
    key = fold(key, in.clusterBubbles ? 16 : 0);
    key = fold(key, in.areaFill ? 32 : 0);
    key = fold(key, in.ladderGeneration);
    key = fold(key, uint64_t(in.chartType));
    key = fold(key, uint64_t(in.candleStyle));
    key = fold(key, uint64_t(in.plot.scaleMode));
    key = fold(key, in.plot.inverted ? 1 : 0);
    return fold(key, in.themeFingerprint);
}

uint64_t ChartFrameKeys::layerRaster(const ChartLayerKeyInputs& in)
{
    uint64_t key = kSeed;
    key = fold(key, uint64_t(in.surfaceWidth));
    key = fold(key, uint64_t(in.surfaceHeight));
    // Thousandths keep fractional ratios apart: 1.25 folds 1250 and 1.5 folds 1500, where a plain
    // integer cast would give 1 for both.
    key = fold(key, uint64_t(int64_t(in.surfaceDpr * 1000)));
    key = fold(key, in.view.firstBar);
    // The fraction within the bar enters by its bits, because a rasterised image is fixed to exact
    // positions: the slightest scroll gives a new key, unlike in layer, which takes only the first
    // bar.
    key = foldBits(key, in.view.fraction);
    key = fold(key, uint64_t(in.view.barCount));
    key = foldBits(key, double(in.view.barSpacing));
    key = foldBits(key, in.recordedLow);
    key = foldBits(key, in.recordedHigh);
    key = foldBits(key, double(in.plot.left));
    key = foldBits(key, double(in.plot.width));
    key = foldBits(key, double(in.plot.top));
    return foldBits(key, double(in.plot.height));
}

uint64_t ChartFrameKeys::heatView(const ChartLayerKeyInputs& in)
{
    uint64_t key = kSeed;
    key = fold(key, in.themeFingerprint);
    key = fold(key, uint64_t(in.surfaceWidth));
    key = fold(key, uint64_t(in.surfaceHeight));
    key = foldBits(key, in.recordedLow);
    key = foldBits(key, in.recordedHigh);
    key = fold(key, uint64_t(in.plot.scaleMode));
    key = fold(key, in.plot.inverted ? 1 : 0);
    key = fold(key, in.studyGeneration);
    // The fraction within the bar stays out, so a scroll inside one bar keeps this key until the
    // first bar changes.
    key = fold(key, in.view.firstBar);
    key = fold(key, uint64_t(in.visibleBars));
    return foldScaled(key, in.barSpacingPx, 100);
}

bool ChartFrameKeys::overlayStudyShown(const ChartStudyList* studies, bool withPrice)
{
    if (studies == nullptr)
        return false;
    // The price-bound studies are the leading part of the same table, so the count alone picks the
    // set. A shown "swings" study, at index 8, answers true without withPrice and false with it. A
    // new entry has to go on the right side of that border, with kPriceBoundStudies kept in step.
    const size_t count = withPrice ? kPriceBoundStudies : kViewBoundStudies.size();
    for (const ChartStudyList::Entry& entry : studies->entries()) {
        if (!entry.visible)
            continue;
        for (size_t i = 0; i < count; ++i) {
            if (entry.typeId == QLatin1String(kViewBoundStudies[i]))
                return true;
        }
    }
    return false;
}

} // namespace veltrane
