/*
 * Turns a stream of prints into decided visits to one level. `step` finds the level's price span
 * at the print's time and widens it to a band; it then opens a visit, reports a jump across the
 * whole band, or lets `stepTouching` measure the visit and close it. `lastPrice` ties a print to
 * the one before, so prints must come in time order and the first one decides nothing.
 * `touchState` carries the outcome onward: after a break, the next visit or crossing is a retest.
 */
#include "journal/LevelTouchClassifier.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

struct LevelSpan {
    bool active = false;
    double low = 0.0;
    double high = 0.0;
};

// The level's low and high price at a print's time; inactive for drawings that are not
// prices and for a trendline away from its anchors.
LevelSpan levelSpanAt(const LevelObject& level, int64_t tsMs)
{
    switch (level.kind) {
    case LevelObject::kPlainLevel:
        return {true, level.price1, level.price1};
    case LevelObject::kZone:
        return {true, std::min(level.price1, level.price2), std::max(level.price1, level.price2)};
    case LevelObject::kTrend: {
        if (level.t1_ms < 1 || level.t2_ms < 1)
            return {};
        const int64_t first = std::min(level.t1_ms, level.t2_ms);
        const int64_t last = std::max(level.t1_ms, level.t2_ms);
        // Written so that no time near either end of the range overflows.
        if (tsMs < first - LevelTouchClassifier::kTrendMarginMs)
            return {};
        if (tsMs > last && tsMs - last > LevelTouchClassifier::kTrendMarginMs)
            return {};
        double price = level.price1;
        // Straight line through the anchors, continued past them within the margin: from 100 to
        // 110, halfway in time gives 105. Anchors at the same time keep `price1`, which avoids a
        // division by zero.
        if (level.t1_ms != level.t2_ms)
            price = level.price1 + (double(tsMs) - double(level.t1_ms)) / (double(level.t2_ms) - double(level.t1_ms))
                                       * (level.price2 - level.price1);
        return {true, price, price};
    }
    default:
        return {};
    }
}

} // namespace

LevelTouchClassifier::LevelTouchClassifier(const LevelObject& level, double tickSize) : level(level)
{
    setTickSize(tickSize);
}

void LevelTouchClassifier::setTickSize(double tick)
{
    tickSize = std::isfinite(tick) && tick > 0 ? tick : kDefaultTick;
}

void LevelTouchClassifier::clearVisit()
{
    touchStartMs = 0;
    peakReactionTicks = 0.0;
    peakMfeTicks = 0.0;
    isRetest = false;
    entryPrice = 0.0;
}

void LevelTouchClassifier::abandonTouch()
{
    if (touchState == Touching)
        touchState = Outside;
    clearVisit();
}

bool LevelTouchClassifier::step(int64_t tsMs, double price, int32_t source, LevelTouchRow& row)
{
    // Written as a negation so that NaN is refused too. Such a print leaves `lastPrice` and the
    // state as they were.
    if (!(price > 0) || !std::isfinite(price))
        return false;
    const LevelSpan span = levelSpanAt(level, tsMs);
    if (!span.active || !std::isfinite(span.low) || !std::isfinite(span.high)) {
        if (touchState == Touching)
            abandonTouch();
        // Still remembered while the level has no price, so the first print after it becomes
        // active again is compared with its true predecessor.
        lastPrice = price;
        hasLast = true;
        return false;
    }
    const double tick = tickSize;
    // For a level at 100 with a tick of 0.25 the band runs from 99.5 to 100.5. The tiny epsilon
    // keeps a print right on an edge inside despite rounding.
    const double lowerEdge = span.low - kBandTicks * tick - tick * kBandEpsilon;
    const double upperEdge = span.high + kBandTicks * tick + tick * kBandEpsilon;
    bool decided = false;
    if (hasLast) {
        if (touchState != Touching) {
            const bool prevIn = lowerEdge <= lastPrice && lastPrice <= upperEdge;
            const bool curIn = lowerEdge <= price && price <= upperEdge;
            if (prevIn) {
                // Already in the band without a visit: a visit begins only from outside.
            } else if (!curIn) {
                // One print went from one side of the band to the other, as from 101 to 99 around
                // a level at 100. No print fell inside, so reaction and time at the level are 0,
                // and the excursion is measured from the level: 4 ticks of 0.25.
                const bool down = lastPrice > upperEdge && price < lowerEdge && price <= span.low - kBandTicks * tick;
                const bool up = lastPrice < lowerEdge && price > upperEdge && price >= span.high + kBandTicks * tick;
                if (down || up) {
                    row = LevelTouchRow{};
                    row.tsMs = tsMs;
                    row.kind = int32_t(touchState == PastBreak ? LevelTouchKind::Retest : LevelTouchKind::Broken);
                    row.price = price;
                    row.reactionTicks = 0.0;
                    row.mfeTicks = down ? (span.low - price) / tick : (price - span.high) / tick;
                    row.source = source;
                    row.timeAtLevelMs = 0;
                    touchState = PastBreak;
                    decided = true;
                }
            } else {
                entryPrice = price;
                touchStartMs = tsMs;
                peakReactionTicks = 0.0;
                peakMfeTicks = 0.0;
                // The last price lies outside the band here, so the middle of the span is enough
                // to tell the side. `isRetest` must be read before the state is overwritten.
                fromAbove = lastPrice > (span.low + span.high) * kMiddleFactor;
                isRetest = touchState == PastBreak;
                touchState = Touching;
            }
        }
        // The entering print goes through here as well, since it can already end the visit: a fall
        // from 101 to 99.5 lands on the band's edge and is a break at once.
        if (touchState == Touching)
            decided = stepTouching(tsMs, price, span.low, span.high, source, row);
    }
    lastPrice = price;
    hasLast = true;
    return decided;
}

// Example from above, level 100, tick 0.25: entry at 100.5 and a fall to 100 give an excursion of
// 2 ticks. A rise to 101 is then a reaction of 4 ticks and an exit, hence respected; leaving at
// 100.75 makes 3 ticks, a plain touch.
bool LevelTouchClassifier::stepTouching(int64_t tsMs, double price, double low, double high, int32_t source,
                                        LevelTouchRow& row)
{
    const double tick = tickSize;
    double reaction = 0.0;
    if (fromAbove) {
        peakMfeTicks = std::max(peakMfeTicks, (entryPrice - std::min(entryPrice, price)) / tick);
        // The extreme price is worked back from the peak excursion, which never shrinks during a
        // visit.
        const double deepest = entryPrice - peakMfeTicks * tick;
        reaction = (price - deepest) / tick;
    } else {
        peakMfeTicks = std::max(peakMfeTicks, (std::max(entryPrice, price) - entryPrice) / tick);
        const double deepest = entryPrice + peakMfeTicks * tick;
        reaction = (deepest - price) / tick;
    }
    if (reaction > peakReactionTicks)
        peakReactionTicks = reaction;

    // A break is reaching the far edge, an exit is passing the edge on the side the price came
    // from. The exit alone has the epsilon, matching the band that `step` uses for entry.
    const bool broke = fromAbove ? price <= low - kBandTicks * tick : price >= high + kBandTicks * tick;
    const double edgeEpsilon = tick * kBandEpsilon;
    const bool exited = fromAbove ? price > high + kBandTicks * tick + edgeEpsilon
                                  : price < low - kBandTicks * tick - edgeEpsilon;
    if (!broke && !exited)
        return false;

    row = LevelTouchRow{};
    row.tsMs = tsMs;
    // Retest is tested first: a retest that breaks through is still stored as a retest, though the
    // state below returns to `PastBreak`.
    if (isRetest)
        row.kind = int32_t(LevelTouchKind::Retest);
    else if (broke)
        row.kind = int32_t(LevelTouchKind::Broken);
    else
        row.kind = int32_t(peakReactionTicks >= kRespectTicks ? LevelTouchKind::Respected : LevelTouchKind::Touch);
    row.price = price;
    row.reactionTicks = peakReactionTicks;
    row.mfeTicks = peakMfeTicks;
    row.source = source;
    row.timeAtLevelMs = tsMs - touchStartMs;
    // Only after the row is filled, as this zeroes the peaks and the start time it was built from.
    clearVisit();
    touchState = broke ? PastBreak : Outside;
    return true;
}

} // namespace veltrane
