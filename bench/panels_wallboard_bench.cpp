// The wall board's print intake: one drained batch of 1024 prints of mixed symbols
// (contracts, pairs, names no tile holds) against a full board of 12 tiles, crypto ones
// among them. Each tile meets each instrument of the batch once.
#include "panels/framework/WallBoardWindow.h"

#include "BenchQtApp.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kWallBenchPrints = 1024;

void BM_WallBoardPrintBatch(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    veltrane::WallBoardWindow board;
    board.setSymbols({"ES", "NQ", "YM", "RTY", "CL", "GC", "ZN", "NVDA", "AAPL", "TSLA", "BTC-PERP", "ETH-PERP"});
    const char* const delivered[] = {"ESZ5", "NQZ5", "CLF6", "BTCUSDT", "ETH-USD", "AAPL", "MSFT", "SPY", "GCG6", "SOLUSDT"};
    QList<veltrane::TradeTick> batch;
    for (int i = 0; i < kWallBenchPrints; ++i)
        batch.append(veltrane::TradeTick{QString::fromLatin1(delivered[i % std::size(delivered)]), 100.0 + i, 1, true, 0});
    for (auto _ : state) {
        board.onTrades(batch);
        benchmark::DoNotOptimize(board.tileList().first().tradePrice);
    }
    state.SetItemsProcessed(state.iterations() * kWallBenchPrints);
}
BENCHMARK(BM_WallBoardPrintBatch)->Unit(benchmark::kMicrosecond);

} // namespace
