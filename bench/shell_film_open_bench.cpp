// Opening the instant replay on a shown desk, as its menu entry does from the event loop:
// its film window (a chart and a ladder), its floating dock, the tape's request and the
// first paints. The stall probe times the gaps between the events the GUI thread serves.
// Target: no gap over 16 ms while it opens.
#include "app/GuiStallProbe.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellChartHelpers.h"
#include "marketdata/SymbolBus.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"
#include "BenchShell.h"

#include <DockWidget.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace veltrane {
namespace {

constexpr double kGapBudgetMs = 16.0;
// Long enough for the opening's queued steps and the first paints of its window.
constexpr int kSettleMs = 400;

void runEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void closeFilms(MainShellWindow& shell)
{
    for (const MainShellWindow::ExtraPanel& panel : shell.extraPanels)
        if (panel.dock)
            panel.dock->closeDockWidget();
    runEventsFor(100);
}

void BM_ShellInstantReplayOpenWorstGap(benchmark::State& state)
{
    bench::ensureCoreApp();
    const std::unique_ptr<MainShellWindow> shell = bench::makeBenchShell();
    shell->resize(1920, 1080);
    shell->show();
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    runEventsFor(200);

    double worstMs = 0;
    QString worstWhat;
    for (auto _ : state) {
        GuiStallProbe probe;
        probe.start();
        probe.markFirstFrame();
        // The probe's own ticks run before the open, so that the gap it makes is one of theirs.
        runEventsFor(50);
        QTimer::singleShot(0, shell.get(), [&shell] { openInstantReplay(shell.get()); });
        runEventsFor(kSettleMs);
        probe.stop();
        if (probe.worstGapMs() > worstMs) {
            worstMs = probe.worstGapMs();
            worstWhat = probe.longestGaps().empty() ? QString()
                                                    : GuiStallProbe::describe(probe.longestGaps().front().culprit.outer);
        }
        state.PauseTiming();
        closeFilms(*shell);
        state.ResumeTiming();
    }
    state.counters["worst_gap_ms"] = worstMs;
    state.SetLabel(worstWhat.toStdString());
    bench::reportCostBudget(state, "budget_ms", worstMs, kGapBudgetMs);
}
BENCHMARK(BM_ShellInstantReplayOpenWorstGap)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace veltrane
