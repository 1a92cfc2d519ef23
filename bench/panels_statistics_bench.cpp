// The bar-analysis panels compute on the GUI thread: each fit over the bars a tick reads
// must stay well inside a 16 ms frame.
#include "panels/statistics/CointegrationWindow.h"
#include "panels/statistics/HmmRegimeWindow.h"
#include "panels/statistics/KalmanHedgeWindow.h"
#include "panels/statistics/RegimeClassifierWindow.h"
#include "panels/statistics/SRDetectorWindow.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {


// A daily random walk with ranges, as the stand-in's history reads.
std::vector<EngineBar> walkBars(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, 0.015);
    std::vector<EngineBar> bars;
    double close = 100;
    for (int i = 0; i < count; ++i) {
        const double open = close;
        close *= std::exp(normal(random));
        const double high = std::max(open, close) * (1 + std::abs(normal(random)) / 2);
        const double low = std::min(open, close) * (1 - std::abs(normal(random)) / 2);
        bars.push_back({1'704'153'600 + int64_t(i) * 86400, open, high, low, close, 1e6, 5e5, 5e5});
    }
    return bars;
}

std::vector<double> closesOf(const std::vector<EngineBar>& bars)
{
    std::vector<double> closes;
    for (const EngineBar& bar : bars)
        closes.push_back(bar.close);
    return closes;
}

void BM_HmmRegimeFit250Bars(benchmark::State& state)
{
    const std::vector<double> closes = closesOf(walkBars(250, 1));
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::fitHmm(closes));
}
BENCHMARK(BM_HmmRegimeFit250Bars)->Unit(benchmark::kMicrosecond);

void BM_RegimeClassify250Bars(benchmark::State& state)
{
    const std::vector<EngineBar> bars = walkBars(250, 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::classifyRegimes(bars));
}
BENCHMARK(BM_RegimeClassify250Bars)->Unit(benchmark::kMicrosecond);

// The largest LOOKBACK the toolbar allows.
void BM_SupportResistance1000Bars(benchmark::State& state)
{
    const std::vector<EngineBar> bars = walkBars(1000, 3);
    for (auto _ : state) {
        const auto pivots = veltrane::findSwingPivots(bars, 5);
        benchmark::DoNotOptimize(veltrane::rankLevels(veltrane::clusterPivots(pivots, 1.0, bars.back().close)));
    }
}
BENCHMARK(BM_SupportResistance1000Bars)->Unit(benchmark::kMicrosecond);

void BM_CointegrationTest250Days(benchmark::State& state)
{
    const std::vector<double> a = closesOf(walkBars(250, 4));
    const std::vector<double> b = closesOf(walkBars(250, 5));
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::fitCointegration(a, b));
}
BENCHMARK(BM_CointegrationTest250Days)->Unit(benchmark::kMicrosecond);

void BM_KalmanHedge250Days(benchmark::State& state)
{
    const std::vector<double> a = closesOf(walkBars(250, 6));
    const std::vector<double> b = closesOf(walkBars(250, 7));
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::filterHedge(a, b, 1e-4, 1e-6));
}
BENCHMARK(BM_KalmanHedge250Days)->Unit(benchmark::kMicrosecond);

} // namespace
