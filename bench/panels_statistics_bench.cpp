// The bar-analysis panels compute on the GUI thread: each fit over the bars a tick reads
// must stay well inside a 16 ms frame.
#include "panels/statistics/AnomalyDetectorWindow.h"
#include "panels/statistics/BarReturns.h"
#include "panels/statistics/CointegrationWindow.h"
#include "panels/statistics/CusumWindow.h"
#include "panels/statistics/GrangerCausalityWindow.h"
#include "panels/statistics/HurstDfaWindow.h"
#include "panels/statistics/HmmRegimeWindow.h"
#include "panels/statistics/KalmanHedgeWindow.h"
#include "panels/statistics/PatternRecognitionWindow.h"
#include "panels/statistics/RegimeClassifierWindow.h"
#include "panels/statistics/SRDetectorWindow.h"
#include "panels/statistics/VolForecastWindow.h"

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

using veltrane::closesOf;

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

// One run at the largest lag: both directions at p, then both at every lag up to it.
void BM_GrangerRunLag10On250Days(benchmark::State& state)
{
    const std::vector<double> rx = veltrane::logReturns(closesOf(walkBars(250, 8)));
    const std::vector<double> ry = veltrane::logReturns(closesOf(walkBars(250, 9)));
    for (auto _ : state)
        for (int lag = 1; lag <= 10; ++lag)
            benchmark::DoNotOptimize(veltrane::grangerFTest(ry, rx, lag).F + veltrane::grangerFTest(rx, ry, lag).F);
}
BENCHMARK(BM_GrangerRunLag10On250Days)->Unit(benchmark::kMicrosecond);

// The largest Lookback: every window of the ladder, by rescaled range and by DFA.
void BM_HurstLadder1000Bars(benchmark::State& state)
{
    const std::vector<double> returns = veltrane::logReturns(closesOf(walkBars(1000, 10)));
    std::vector<double> profile(returns.size());
    double running = 0;
    for (size_t i = 0; i < returns.size(); ++i)
        profile[i] = running += returns[i];
    for (auto _ : state)
        for (const int k : veltrane::HurstDfaWindow::kLagLadder) {
            double sum = 0;
            for (int block = 0; block < static_cast<int>(returns.size()) / k; ++block)
                sum += veltrane::rescaledRange(returns, block * k, k);
            benchmark::DoNotOptimize(sum + veltrane::dfaFluctuation(profile, k));
        }
}
BENCHMARK(BM_HurstLadder1000Bars)->Unit(benchmark::kMicrosecond);

void BM_VolSpacing250Bars(benchmark::State& state)
{
    const std::vector<EngineBar> bars = walkBars(250, 11);
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::barSpacingOf(bars));
}
BENCHMARK(BM_VolSpacing250Bars)->Unit(benchmark::kMicrosecond);

void BM_Cusum250Bars(benchmark::State& state)
{
    const std::vector<double> returns = veltrane::logReturns(closesOf(walkBars(250, 12)));
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::runCusum(returns, 0.5, 5.0, 60));
}
BENCHMARK(BM_Cusum250Bars)->Unit(benchmark::kMicrosecond);

// The smallest window scans the most bars.
void BM_AnomalyScan250Bars(benchmark::State& state)
{
    const std::vector<EngineBar> bars = walkBars(250, 13);
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::scanAnomalies(bars, 10, 3.0));
}
BENCHMARK(BM_AnomalyScan250Bars)->Unit(benchmark::kMicrosecond);

// The longest window and the loosest proximity pair the most pivots.
void BM_PatternSwings250Bars(benchmark::State& state)
{
    const std::vector<EngineBar> bars = walkBars(250, 14);
    for (auto _ : state) {
        const auto swings = veltrane::findSwings(bars, 2);
        benchmark::DoNotOptimize(veltrane::findDoublePatterns(swings, 200, 10.0));
    }
}
BENCHMARK(BM_PatternSwings250Bars)->Unit(benchmark::kMicrosecond);

} // namespace
