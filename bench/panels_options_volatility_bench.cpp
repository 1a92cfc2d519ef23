// The options panels that compute on the GUI thread: the volatility cone's recompute over
// 240 bars (every 1.5 s while shown) and one print on the hedge tape (a walk over the grid).
#include "BenchQtApp.h"

#include "panels/options/HedgeTapeWindow.h"
#include "panels/options/VolConeWindow.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace veltrane {
namespace {

void BM_VolConeRows240Bars(benchmark::State& state)
{
    std::vector<double> closes{5000.0};
    for (int i = 1; i < 240; ++i)
        closes.push_back(closes.back() * std::exp(0.002 * std::sin(i * 1.7) + 0.001 * std::cos(i * 0.37)));
    const std::array<int, 5> lookbacks{5, 10, 20, 40, 60};
    for (auto _ : state)
        benchmark::DoNotOptimize(coneRows(closes, lookbacks));
}
BENCHMARK(BM_VolConeRows240Bars)->Unit(benchmark::kMicrosecond);

void BM_HedgeTapePrintOnA25PointGrid(benchmark::State& state)
{
    bench::ensureCoreApp();
    HedgeTapeWindow tape;
    GexProjection projection;
    projection.present = true;
    projection.horizonsMin = {0};
    QList<double> gex;
    for (int i = 0; i < 25; ++i) {
        projection.spotAxis.append(5000.0 + 25.0 * i);
        gex.append(1.0e8 * (i - 12));
    }
    projection.netGex = {gex};
    tape.setProjection(projection);
    qint64 ms = 1'790'000'000'000;
    double price = 5300.0;
    for (auto _ : state) {
        price = price > 5550.0 ? 5050.0 : price + 0.25;
        ms += 250;
        tape.onSpotPrice(price, ms);
    }
    benchmark::DoNotOptimize(tape.totalHedge());
}
BENCHMARK(BM_HedgeTapePrintOnA25PointGrid)->Unit(benchmark::kNanosecond);

} // namespace
} // namespace veltrane
