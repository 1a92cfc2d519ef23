// Option pricing through the C interface: one price with its greeks, and the
// implied-volatility solve in its three shapes (Newton converging, Newton unable
// to start so the bisection runs, and a price refused by the bounds). A solve
// costs at most 100 pricings, so its worst case is about 100 times one pricing.
#include "veltrane/greeks.h"

#include <benchmark/benchmark.h>

#include <limits>

namespace {

void BM_ComputeGreeksAtTheMoney(benchmark::State& state) {
    OptionGreeks greeks{};
    double spot = 5827.25;
    for (auto _ : state) {
        benchmark::DoNotOptimize(spot);
        benchmark::DoNotOptimize(veltrane_compute_greeks(spot, 5825, 30.0 / 365, 0.2, 0.05, 1, &greeks));
        benchmark::DoNotOptimize(greeks);
    }
}
BENCHMARK(BM_ComputeGreeksAtTheMoney)->Unit(benchmark::kNanosecond);

void solveOnce(benchmark::State& state, double spot, double strike, double years, double rate, uint8_t call,
               double price, int32_t expected) {
    double iv = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(price);
        const int32_t code = veltrane_solve_iv(spot, strike, years, rate, call, price, &iv);
        if (code != expected) state.SkipWithError("unexpected result code");
        benchmark::DoNotOptimize(iv);
    }
}

void BM_SolveIvByNewton(benchmark::State& state) {
    OptionGreeks greeks{};
    veltrane_compute_greeks(5827.25, 5800, 30.0 / 365, 0.18, 0.05, 0, &greeks);
    solveOnce(state, 5827.25, 5800, 30.0 / 365, 0.05, 0, greeks.npv, 0);
}
BENCHMARK(BM_SolveIvByNewton)->Unit(benchmark::kNanosecond);

// Far out of the money with a day or so left: no vega at the start value.
void BM_SolveIvByBisection(benchmark::State& state) {
    OptionGreeks greeks{};
    veltrane_compute_greeks(100, 200, 0.01, 3.0, 0.0, 1, &greeks);
    solveOnce(state, 100, 200, 0.01, 0.0, 1, greeks.npv, 0);
}
BENCHMARK(BM_SolveIvByBisection)->Unit(benchmark::kNanosecond);

// Every pricing is NaN, so both phases run their 50 steps: the 100-pricing worst case.
void BM_SolveIvWorstCaseNoSolution(benchmark::State& state) {
    solveOnce(state, 100, 100, 1, std::numeric_limits<double>::quiet_NaN(), 1, 10, 6);
}
BENCHMARK(BM_SolveIvWorstCaseNoSolution)->Unit(benchmark::kNanosecond);

void BM_SolveIvRefusedByTheBounds(benchmark::State& state) {
    solveOnce(state, 5827.25, 5800, 30.0 / 365, 0.05, 1, 50, 6);
}
BENCHMARK(BM_SolveIvRefusedByTheBounds)->Unit(benchmark::kNanosecond);

}  // namespace
