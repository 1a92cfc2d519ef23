// The ladder's order-flow detector per depth frame with 2048 tracked levels (budget:
// onBook <= 50 us): the close of a frame in which every level went missing (the
// absent-level pass, sweeps and marks), and a whole frame fed level by level.
#include "dom/DomFlowDetector.h"

#include "BenchBudget.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

using veltrane::DomFlowDetector;

constexpr int kLevelsPerSide = 1024;
constexpr double kFlowTick = 0.25;
constexpr double kMid = 5000.0;
constexpr int64_t kFlowStartMs = 1'000'000'000;
constexpr double kOnBookBudgetUs = 50.0;

int64_t keyOf(double price)
{
    return std::llround(price * 1'000'000.0);
}

void feedBook(DomFlowDetector& detector, int64_t nowMs, int round)
{
    detector.beginBook();
    for (int i = 0; i < kLevelsPerSide; ++i) {
        // Sizes breathe so some levels open and close drawdowns.
        const double size = 20 + ((i + round) % 7) * 10;
        detector.onLevel(keyOf(kMid - i * kFlowTick), true, size, nowMs);
        detector.onLevel(keyOf(kMid + (i + 1) * kFlowTick), false, size, nowMs);
    }
}

void BM_DomFlowOnBookAllLevelsAbsent(benchmark::State& state)
{
    DomFlowDetector detector;
    feedBook(detector, kFlowStartMs, 0);
    detector.onBook(kMid, kMid + kFlowTick, kFlowTick, kFlowStartMs);
    // The clock stands still so nothing ages out while timing.
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        detector.beginBook();
        detector.onBook(kMid, kMid + kFlowTick, kFlowTick, kFlowStartMs);
    }
    clock.stop();
    state.counters["levels"] = double(detector.levelCount());
    veltrane::bench::reportBudgetUs(state, clock.meanUs(double(state.iterations())), kOnBookBudgetUs);
}
BENCHMARK(BM_DomFlowOnBookAllLevelsAbsent)->Unit(benchmark::kMicrosecond);

void BM_DomFlowWholeBook2048(benchmark::State& state)
{
    DomFlowDetector detector;
    int64_t now = kFlowStartMs;
    int round = 0;
    // The budget is onBook's: the levels fed before it are timed by the loop only.
    veltrane::bench::BudgetClock onBookClock;
    for (auto _ : state) {
        feedBook(detector, now, round);
        onBookClock.start();
        detector.onBook(kMid, kMid + kFlowTick, kFlowTick, now);
        onBookClock.stop();
        ++round;
        now += (round % 100 == 0) ? 1 : 0;
    }
    state.counters["levels"] = double(detector.levelCount());
    const double onBookUs = onBookClock.meanUs(double(state.iterations()));
    state.counters["on_book_us"] = onBookUs;
    veltrane::bench::reportBudgetUs(state, onBookUs, kOnBookBudgetUs);
}
BENCHMARK(BM_DomFlowWholeBook2048)->Unit(benchmark::kMicrosecond);

} // namespace
