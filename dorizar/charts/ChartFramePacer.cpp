#include "charts/ChartFramePacer.h"

#include "charts/ChartPerfCounters.h"
#include "ui/PaintPacer.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

double& firstBarsRate()
{
    static double rate = 0;
    return rate;
}

} // namespace

int ChartFramePacer::intervalForRate(double hz)
{
    const int interval = hz > 1.0 ? int(std::floor(1000.0 / hz)) : kDefaultFrameMs;
    return std::clamp(interval, kMinFrameMs, kMaxFrameMs);
}

double ChartFramePacer::firstBarsMsPerMegapixel()
{
    return firstBarsRate();
}

void ChartFramePacer::noteFirstBarsRender(double megapixels, double ms)
{
    if (!(megapixels > 0) || !(ms > 0))
        return;
    const double rate = ms / megapixels;
    if (!std::isfinite(rate))
        return;
    double& known = firstBarsRate();
    // Up at once, down over a few renders: a claim under what renders cost lets several
    // into one pass, one over it only spreads them over more windows.
    known = known <= 0 || rate > known ? rate : 0.75 * known + 0.25 * rate;
}

void ChartFramePacer::forgetFirstBarsRenders()
{
    firstBarsRate() = 0;
}

double ChartFramePacer::firstBarsRenderEstimateMs(double megapixels)
{
    const double rate = firstBarsRate();
    // The first chart to render its bars claims the whole window: it paints alone, and
    // what it took tells the others.
    if (rate <= 0)
        return PaintPacer::kBudgetMs;
    return std::max(kFirstRecordingFrameMs, rate * megapixels);
}

double ChartFramePacer::fullRenderEstimateMs(const ChartPerfCounters& perf, const ChartFrameOutlook& next)
{
    if (perf.expectedFullRenderMs > 0 && next.barsRendered)
        return perf.expectedFullRenderMs;
    return next.hasBars ? firstBarsRenderEstimateMs(next.megapixels) : 0.0;
}

double ChartFramePacer::expectedNextFrameMs(const ChartPerfCounters& perf, const ChartFrameOutlook& next)
{
    // A live frame costs what the last few cost, give or take how far they strayed: claimed
    // at their mean alone, the charts painting in one pass overran the window's budget.
    double ms = perf.expectedFrameMs + perf.frameSpreadMs;
    if (next.wholeScene || !next.barsRendered)
        ms = std::max(ms, fullRenderEstimateMs(perf, next));
    // Recording costs what this chart's recordings have cost, not a whole render: the
    // start-up's renders would hold it back for many windows. What recording costs varies
    // with what changed, and a desk's charts record together: their spread counts too.
    if (next.recordsLayers)
        ms = std::max(ms, perf.expectedRecordingFrameMs > 0
                              ? perf.expectedRecordingFrameMs + perf.recordingFrameSpreadMs
                              : kFirstRecordingFrameMs);
    return ms;
}

} // namespace veltrane
