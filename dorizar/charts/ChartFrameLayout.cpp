/*
 * Shifts the view for bars put in front, then for new ones, then respaces it for a changed plot
 * width; knownBarCount and lastPlotWidth carry over between frames until a reset.
 */
#include "charts/ChartFrameLayout.h"

#include "charts/ChartHistoryPaging.h"
#include "charts/ChartPriceScale.h"
#include "charts/ChartTimeScale.h"

namespace veltrane {

namespace {

constexpr int64_t kFrameAutoBars = 120;
constexpr int64_t kFrameMinViewBars = 10;
constexpr int64_t kFrameMaxViewBars = 5000;

} // namespace

void ChartFrameLayout::followBars(ChartTimeScale& time, ChartHistoryPaging& history, const ChartBarFollow& in)
{
    if (time.isAutoLayout()) {
        time.showNewest(in.bars, kFrameAutoBars);
        return;
    }
    const int64_t oldestMs = history.oldestLoadedMs();
    if (in.keepsViewOnOlderBars && oldestMs > 0 && in.firstMs > 0 && in.firstMs < oldestMs) {
        // With 300 older bars in front, k is 300 and the position moves by 300, so the same bars
        // stay in view.
        const int64_t k = in.lowerBound(oldestMs);
        if (k > 0) {
            time.scrollTo(time.position() + double(k), in.bars);
            // Prepended bars count as known before followNewBars() gets the total; 0 stays 0, as
            // resetView() leaves it.
            if (knownBarCount != 0)
                knownBarCount += k;
            history.endOlderWait();
        }
    }
    time.followNewBars(in.bars, knownBarCount);
    if (in.plotWidth > 1) {
        time.keepSpacingAcrossResize(in.plotWidth, lastPlotWidth, in.bars, kFrameMinViewBars, kFrameMaxViewBars);
        lastPlotWidth = in.plotWidth;
    }
    time.scrollTo(time.position(), in.bars);
}

void ChartFrameLayout::resetView(ChartTimeScale& time, ChartPriceScale& price)
{
    time.reset();
    lastPlotWidth = -1.0;
    knownBarCount = 0;
    price.resetFit();
}

} // namespace veltrane
