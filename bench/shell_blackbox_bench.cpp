// The black box of a closing trip on a 1600 x 900 main chart: what the GUI thread spends.
// It used to grab, PNG-encode and sync the image before the trader's next click; now it
// grabs and the pool encodes and writes.
#include "charts/ChartCanvasV3.h"
#include "journal/TradeStore.h"
#include "shell/MainShellWindow.h"

#include "BenchQtApp.h"
#include "BenchShell.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace veltrane {
namespace {

constexpr qint64 kBlackBoxBenchTrade = 424242;

std::unique_ptr<MainShellWindow> blackBoxBenchShell()
{
    bench::ensureCoreApp();
    auto shell = bench::makeBenchShell();
    shell->onAddChartCanvasV3Panel();
    if (!shell->chartCanvas)
        std::abort();
    shell->chartCanvas->resize(1600, 900);
    JournalTrade trip;
    trip.id = kBlackBoxBenchTrade;
    trip.account = QStringLiteral("PAPER");
    trip.symbol = QStringLiteral("ES");
    trip.direction = 1;
    trip.openMs = 1'700'000'000'000;
    trip.closeMs = trip.openMs + 60'000;
    TradeStore::instance().storeTrade(trip);
    return shell;
}

// The capture's file written and its context stored.
void finishBlackBoxWrites()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

// Before: the whole capture, image file included, before the GUI thread goes on.
void BM_BlackBoxCaptureGuiThreadBefore(benchmark::State& state)
{
    auto shell = blackBoxBenchShell();
    for (auto _ : state) {
        shell->captureBlackBox(kBlackBoxBenchTrade);
        finishBlackBoxWrites();
    }
}
BENCHMARK(BM_BlackBoxCaptureGuiThreadBefore)->Unit(benchmark::kMillisecond);

// Now: the context and the grab; encoding and writing happen on the pool, untimed.
void BM_BlackBoxCaptureGuiThreadNow(benchmark::State& state)
{
    auto shell = blackBoxBenchShell();
    for (auto _ : state) {
        shell->captureBlackBox(kBlackBoxBenchTrade);
        state.PauseTiming();
        finishBlackBoxWrites();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BlackBoxCaptureGuiThreadNow)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace veltrane
