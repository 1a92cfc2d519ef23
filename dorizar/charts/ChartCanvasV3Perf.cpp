// The chart's own performance counters: the frame record feeds the process's paint-time
// window as well; the HUD shows the GL renderer when the GPU path draws.
#include "charts/ChartCanvasV3.h"

#include "ui/PaintTimeWindow.h"
#include "ui/SkiaGlCanvas.h"

#include <QPainter>

namespace veltrane {

void ChartCanvasV3::recordFrameTime(double ms)
{
    perf.recordFrame(ms, clocks_.wallMs());
    chartPaintTimes().record(ms);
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
    return build_.loadedBars() > 0 && visibleBarCount() > 0 && perf.paints > 0;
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
