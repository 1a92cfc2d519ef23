// Price text runs for every visible price cell on every repaint: formatPriceForSymbol
// should reach >= 2 M calls/s (one lookup in the two-entry 32nds table, no parse).
#include "marketdata/PriceFormat.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

void BM_FormatPriceForSymbolDecimal(benchmark::State& state)
{
    const QString symbol = QStringLiteral("ES");
    double price = 4521.25;
    for (auto _ : state) {
        benchmark::DoNotOptimize(veltrane::formatPriceForSymbol(price, symbol));
        price += 0.25;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatPriceForSymbolDecimal);

void BM_FormatPriceForSymbolThirtySeconds(benchmark::State& state)
{
    const QString symbol = QStringLiteral("ZN");
    double price = 110.515625;
    for (auto _ : state) {
        benchmark::DoNotOptimize(veltrane::formatPriceForSymbol(price, symbol));
        price += 1.0 / 64;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatPriceForSymbolThirtySeconds);

} // namespace
