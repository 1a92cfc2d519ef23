// One regeneration of the overview board, docked (1000 x 600) and full screen (1920 x 1080):
// twenty reads of 16 bars from the engine's registry, the freshness records and the
// painting of twenty tiles with their sparklines. It runs twice a second while shown; the
// sparklines' antialiased fills are most of the cost, growing with the tiles' area.
#include "panels/framework/OverviewWindow.h"

#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "ui/Fnv1a64.h"

#include "BenchQtApp.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_OverviewRegeneration(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    const veltrane::EngineHandle engine;
    for (const QString& symbol : veltrane::OverviewWindow::defaultSymbols()) {
        std::vector<EngineBar> bars;
        for (int i = 0; i < 64; ++i) {
            const double close = 100.0 + (i % 7) - (i % 3);
            bars.push_back({1'719'900'000 + i * 60, close - 0.5, close + 1, close - 1, close, 1000.0 + i, 0, 0});
        }
        engine.ingestBars(veltrane::fnv1a64(symbol), bars);
    }
    veltrane::SymbolBus bus;
    veltrane::OverviewWindow board(const_cast<veltrane::EngineHandle*>(&engine), &bus);
    board.resize(int(state.range(0)), int(state.range(1)));
    board.show();
    QCoreApplication::processEvents();
    const int before = board.regenCount();
    for (auto _ : state) {
        board.markContentDirty();
        board.repaint();
    }
    if (board.regenCount() - before != int(state.iterations()))
        state.SkipWithError("a repaint did not regenerate the board");
    for (const QString& symbol : veltrane::OverviewWindow::defaultSymbols())
        engine.ingestBars(veltrane::fnv1a64(symbol), {});
}
BENCHMARK(BM_OverviewRegeneration)->Args({1000, 600})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

} // namespace
