// The risk of ruin simulation (10,000 paths, on the thread pool) and the periodogram's
// direct transform (on the GUI thread, inside the 16-ms budget).
#include "panels/statistics/FftPeriodogramWindow.h"
#include "panels/statistics/RiskOfRuinWindow.h"

#include "BenchBudget.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace veltrane {
namespace {

void BM_RiskOfRuinSimulation(benchmark::State& state)
{
    RuinInputs inputs;
    inputs.horizon = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(simulateRuin(inputs, MonteCarloRandom(42u)));
}
BENCHMARK(BM_RiskOfRuinSimulation)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

constexpr double kPeriodogramBudgetMs = 16.0;

void BM_PeriodogramOf256(benchmark::State& state)
{
    std::vector<double> closes;
    for (int i = 0; i < 261; ++i)
        closes.push_back(100.0 + std::sin(i / 3.0) + 0.01 * i);
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(periodogramOf(closes, 256));
    clock.stop();
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kPeriodogramBudgetMs);
}
BENCHMARK(BM_PeriodogramOf256)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane
