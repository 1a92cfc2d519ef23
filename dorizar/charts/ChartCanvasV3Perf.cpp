// The chart's own performance counters: the frame record feeds the process's paint-time
// window as well; the HUD shows the GL renderer when the GPU path draws.
#include "charts/ChartCanvasV3.h"

#include "ui/PaintTimeWindow.h"
#include "ui/SkiaGlCanvas.h"

#include <QPainter>

namespace veltrane {

void ChartCanvasV3::recordFrameTime(double ms)
{
    perf.recordFrame(ms, nowMs());
    chartPaintTimes().record(ms);
}

namespace {

double& firstBarsMsPerMegapixel()
{
    static double rate = 0;
    return rate;
}

} // namespace

double ChartCanvasV3::firstBarsRenderMsPerMegapixel()
{
    return firstBarsMsPerMegapixel();
}

void ChartCanvasV3::noteFirstBarsRender(double megapixels, double ms)
{
    if (!(megapixels > 0) || !(ms > 0))
        return;
    const double rate = ms / megapixels;
    double& known = firstBarsMsPerMegapixel();
    // Up at once, down over a few renders: a claim under what renders cost lets several
    // into one pass, one over it only spreads them over more windows.
    known = known <= 0 || rate > known ? rate : 0.75 * known + 0.25 * rate;
}

void ChartCanvasV3::forgetFirstBarsRendersForTest()
{
    firstBarsMsPerMegapixel() = 0;
}

void ChartCanvasV3::resetPerfCounters()
{
    perf = PerfCounters{};
}

double ChartCanvasV3::frameTimePercentile(double p) const
{
    return perf.frameTimePercentile(p);
}

bool ChartCanvasV3::isReadyForMeasurement() const
{
    return loadedBars() > 0 && visibleBarCount() > 0 && perf.paints > 0;
}

void ChartCanvasV3::dropChromeCache()
{
    chrome_.cache.forget();
    markFrameDirty();
}

void ChartCanvasV3::drawPerfHud(QPainter& painter)
{
    const auto* gl = qobject_cast<const SkiaGlCanvas*>(gl_.canvas());
    std::optional<QString> renderer;
    if (gl_.active() && gl != nullptr && gl->isActive())
        renderer = gl->renderer();
    ChartPerfCounters::paintHud(painter, perf.hudLines(renderer), plot_.left + plot_.width, plot_.top, look_.theme);
}

} // namespace veltrane
