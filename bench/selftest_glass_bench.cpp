// What the tick-glass and key-glass modes hold to budgets, measured without the wall
// clock of a live run: one print into a shown 1440 x 860 chart and the paint that shows it
// (draw budget 6 ms a paint, print-to-paint p95 60 ms), and one key stroke into the command
// palette's filter with its echo paint (p95 20 ms).
#include "BenchBudget.h"
#include "BenchQtApp.h"
#include "ChartBenchBars.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/TradeTick.h"
#include "shell/CommandPalette.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace veltrane {
namespace {

constexpr int kGlassBars = 1'500;
constexpr double kGlassDrawBudgetMs = 6.0;
constexpr double kGlassPrintToPaintP95BudgetMs = 60.0;
constexpr double kGlassStrokeToEchoP95BudgetMs = 20.0;

// The draw budget reads the chart's own paint counters; the p95 budget times each print
// and its paint, so one run reports one of them.
void runTickGlassPrintToPaint(benchmark::State& state, bool printToPaintP95)
{
    bench::ensureCoreApp();
    SnapshotStore& store = SnapshotStore::instance();
    store.clear();
    ChartCanvasV3 chart;
    chart.setTimeframe(QStringLiteral("1m"));
    store.ingestHistory(chart.symbol(), storeTimeframeKey(chart.parts().identity.timeframe),
                        bench::chartBenchMinuteBars(kGlassBars));
    chart.resize(1440, 860);
    chart.show();
    for (int pass = 0; pass < 60; ++pass)
        QCoreApplication::processEvents();
    const double base = chart.parts().liveFeed.lastPrice > 0 ? chart.parts().liveFeed.lastPrice : 5000.0;
    chart.resetPerfCounters();
    int counter = 0;
    bench::BudgetClock clock(true);
    for (auto _ : state) {
        const int d = counter % 8;
        const TradeTick print{chart.symbol(), base + 0.25 * (d < 4 ? d : 8 - d), 2.0, counter % 2 == 0, 0};
        ++counter;
        clock.start();
        chart.setLastTrades({print});
        chart.repaint();
        clock.stop();
    }
    const double paints = double(std::max<uint64_t>(1, chart.perf.paints));
    const double drawMsPerPaint =
        (chart.perf.geomNs + chart.perf.recNs + chart.perf.rastNs + chart.perf.blitNs) / 1e6 / paints;
    state.counters["drawMsPerPaint"] = drawMsPerPaint;
    state.counters["bars"] = double(chart.barCount());
    if (printToPaintP95) {
        const double p95Ms = clock.percentileMs(0.95);
        state.counters["p95_ms"] = p95Ms;
        bench::reportBudgetMs(state, p95Ms, kGlassPrintToPaintP95BudgetMs);
    } else {
        bench::reportBudgetMs(state, drawMsPerPaint, kGlassDrawBudgetMs);
    }
    store.clear();
}

void BM_TickGlassPrintToPaint(benchmark::State& state)
{
    runTickGlassPrintToPaint(state, false);
}
BENCHMARK(BM_TickGlassPrintToPaint)->Unit(benchmark::kMillisecond);

void BM_TickGlassPrintToPaintP95(benchmark::State& state)
{
    runTickGlassPrintToPaint(state, true);
}
BENCHMARK(BM_TickGlassPrintToPaintP95)->Unit(benchmark::kMillisecond);

void BM_KeyGlassStrokeToEcho(benchmark::State& state)
{
    bench::ensureCoreApp();
    CommandPalette palette(nullptr, nullptr);
    palette.popup();
    for (int pass = 0; pass < 10; ++pass)
        QCoreApplication::processEvents();
    QLineEdit* edit = palette.searchField();
    if (!edit) {
        state.SkipWithError("the palette has no line edit");
        return;
    }
    const QString phrase = QStringLiteral("gamma profile dom levels film journal");
    int at = 0;
    bench::BudgetClock clock(true);
    for (auto _ : state) {
        if (at == phrase.size()) {
            edit->clear();
            at = 0;
        }
        clock.start();
        const QString text(phrase.at(at++));
        QKeyEvent press(QEvent::KeyPress, text.at(0).toUpper().unicode(), Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, text.at(0).toUpper().unicode(), Qt::NoModifier, text);
        QCoreApplication::sendEvent(edit, &press);
        QCoreApplication::sendEvent(edit, &release);
        palette.repaint();
        clock.stop();
    }
    const double p95Ms = clock.percentileMs(0.95);
    state.counters["p95_ms"] = p95Ms;
    bench::reportBudgetMs(state, p95Ms, kGlassStrokeToEchoP95BudgetMs);
}
BENCHMARK(BM_KeyGlassStrokeToEcho)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace veltrane
