// A clean repaint of a full-screen data panel at 1920 x 1080, device-pixel ratio 2: one
// copy of the 3840 x 2160 cache, never the panel's own drawing. Budget: 2 ms.
#include "panels/framework/PerfPanel.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kDevicePixelsWide = 3840;
constexpr int kDevicePixelsHigh = 2160;
constexpr double kCleanRepaintBudgetMs = 2.0;

class StripedPanel : public veltrane::PerfPanel {
protected:
    void paintContent(QPainter& painter, const QRect& rect) override
    {
        for (int y = 0; y < rect.height(); y += 16)
            painter.fillRect(0, y, rect.width(), 16, (y / 16) % 2 ? QColor(14, 14, 18) : QColor(10, 10, 12));
    }
};

void BM_PerfPanelCleanRepaint(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    StripedPanel panel;
    panel.setAttribute(Qt::WA_OpaquePaintEvent);
    // The cost is the device pixels copied. The shared application keeps its own ratio,
    // so the panel is sized to hold what 1920 x 1080 holds at ratio 2.
    const qreal dpr = panel.devicePixelRatioF();
    panel.resize(static_cast<int>(std::lround(kDevicePixelsWide / dpr)),
                 static_cast<int>(std::lround(kDevicePixelsHigh / dpr)));
    panel.show();
    QCoreApplication::processEvents(); // exposes the window, so repaint() paints
    panel.repaint();
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        panel.repaint();
    clock.stop();
    if (panel.regenCount() != 1)
        state.SkipWithError("the cache was regenerated during clean repaints");
    state.counters["dpr"] = dpr;
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kCleanRepaintBudgetMs);
}
BENCHMARK(BM_PerfPanelCleanRepaint)->Unit(benchmark::kMillisecond);

} // namespace
