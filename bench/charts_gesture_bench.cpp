// One frame of the chart while the user pans it or it scrolls on after a flick: the
// pointer move (or the kinetic step) and the whole scene, 1920 x 1080, 20,000 bars.
// Budget: 6 ms a frame.
#include "BenchBudget.h"
#include "BenchQtApp.h"
#include "ChartBenchBars.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/SnapshotStore.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QResizeEvent>

#include <benchmark/benchmark.h>

namespace veltrane {
namespace {

constexpr int kGestureBars = 20000;
constexpr int kGestureWidth = 1920;
constexpr int kGestureHeight = 1080;
constexpr double kGestureFrameBudgetMs = 6.0;

// A sized 1-minute chart of 20,000 bars on pinned clocks.
struct GestureBench {
    ChartCanvasV3 chart;
    qint64 steady = 1'000;
    QImage target{kGestureWidth, kGestureHeight, QImage::Format_RGB32};

    GestureBench()
    {
        const int64_t nowMs = (bench::kChartBenchFirstSec + 60LL * (kGestureBars - 1)) * 1000 + 30'000;
        chart.steer().clocks.setWall([nowMs] { return qint64(nowMs); });
        chart.steer().clocks.setSteady([this] { return steady; });
        chart.setTimeframe(QStringLiteral("1m"));
        SnapshotStore::instance().ingestHistory(chart.symbol(), storeTimeframeKey(chart.parts().identity.timeframe),
                                                bench::chartBenchMinuteBars(kGestureBars));
        QCoreApplication::sendPostedEvents();
        chart.resize(kGestureWidth, kGestureHeight);
        QResizeEvent event(chart.size(), QSize());
        QCoreApplication::sendEvent(&chart, &event);
        renderOnce();
    }

    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(pos), QPointF(pos), button, held, Qt::NoModifier,
                          QPointingDevice::primaryPointingDevice());
        QCoreApplication::sendEvent(&chart, &event);
    }

    void renderOnce()
    {
        QPainter painter(&target);
        chart.renderScene(painter);
    }
};

void BM_ChartPanFrame(benchmark::State& state)
{
    bench::ensureCoreApp();
    SnapshotStore::instance().clear();
    GestureBench b;
    const QPoint start(kGestureWidth / 2, kGestureHeight / 2);
    b.mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    int dx = 0;
    int step = 7;
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        b.steady += 16;
        dx += step;
        if (dx > 600 || dx < -600)
            step = -step;
        b.mouse(QEvent::MouseMove, start + QPoint(dx, dx / 20), Qt::NoButton, Qt::LeftButton);
        b.renderOnce();
    }
    clock.stop();
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kGestureFrameBudgetMs);
    b.mouse(QEvent::MouseButtonRelease, start + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
    state.counters["bars"] = double(b.chart.parts().workspaceBuild.loadedBars());
    // Layer recordings per frame: a pan or scroll should mostly replay the cached layers.
    state.counters["layerRec"] =
        benchmark::Counter(double(b.chart.perf.layerRec), benchmark::Counter::kAvgIterations);
    SnapshotStore::instance().clear();
}
BENCHMARK(BM_ChartPanFrame)->Unit(benchmark::kMillisecond);

void BM_ChartKineticFrame(benchmark::State& state)
{
    bench::ensureCoreApp();
    SnapshotStore::instance().clear();
    GestureBench b;
    double velocity = 60.0;
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        b.steady += 16;
        if (!b.chart.parts().timeScale.isKineticActive()) {
            velocity = -velocity;
            b.chart.steer().timeScale.startKinetic(velocity);
            b.chart.markFrameDirty();
        }
        b.renderOnce();
    }
    clock.stop();
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kGestureFrameBudgetMs);
    state.counters["bars"] = double(b.chart.parts().workspaceBuild.loadedBars());
    // Layer recordings per frame: a pan or scroll should mostly replay the cached layers.
    state.counters["layerRec"] =
        benchmark::Counter(double(b.chart.perf.layerRec), benchmark::Counter::kAvgIterations);
    SnapshotStore::instance().clear();
}
BENCHMARK(BM_ChartKineticFrame)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace veltrane
