// The tape lane sees every print of the followed root. Budget: TapeLane::onPrint at
// 3,000,000 prints/s or more, with no allocation once the traded price levels are known.
#include "voice/TapeLane.h"

#include "BenchAllocations.h"
#include "BenchBudget.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

struct TapeBenchPrint {
    double price;
    double size;
    bool isBuy;
    int64_t offsetUs;
};

// A busy NQ tape: a 60-tick band, bursts of one aggressive order sharing a time, the odd
// block, and prints without a time of their own.
std::vector<TapeBenchPrint> tapeBenchPrints()
{
    std::mt19937 random(20260);
    std::uniform_int_distribution<int> tick(0, 59);
    std::uniform_int_distribution<int> lots(1, 12);
    std::uniform_int_distribution<int> burst(1, 8);
    std::vector<TapeBenchPrint> prints;
    int64_t us = 0;
    while (prints.size() < 65536) {
        const bool isBuy = random() % 2 == 0;
        const int first = tick(random);
        const int parts = burst(random);
        for (int i = 0; i < parts; ++i) {
            const int level = std::clamp(first + (isBuy ? i : -i), 0, 59);
            const double size = random() % 97 == 0 ? 60.0 : double(lots(random));
            const bool untimed = random() % 50 == 0;
            prints.push_back({21000.0 + 0.25 * level, size, isBuy, untimed ? -1 : us});
        }
        us += 700;
    }
    return prints;
}

constexpr double kTapeLanePrintsPerSecondBudget = 3'000'000.0;

void BM_TapeLaneOnPrint(benchmark::State& state)
{
    const std::vector<TapeBenchPrint> prints = tapeBenchPrints();
    const int64_t passUs = prints.back().offsetUs + 700;
    veltrane::TapeLane lane;
    lane.thresholds = veltrane::nqTapeThresholds();
    lane.reset();
    QList<veltrane::TapeEvent> events;
    events.reserve(64);
    constexpr int64_t kStartUs = 1'700'000'000'000'000;
    int64_t pass = 0;
    int64_t detected = 0;
    const auto feedPass = [&] {
        const int64_t baseUs = kStartUs + pass * passUs;
        for (const TapeBenchPrint& p : prints) {
            const int64_t tsUs = p.offsetUs < 0 ? 0 : baseUs + p.offsetUs;
            lane.onPrint(p.price, p.size, p.isBuy, tsUs, &events, lane.latestMs());
            if (events.size() > 32) {
                detected += events.size();
                events.clear();
            }
        }
        ++pass;
    };
    feedPass(); // every price level of the band is met once
    int64_t fed = 0;
    veltrane::bench::BudgetClock clock;
    const long before = veltrane::bench::heapAllocations();
    clock.start();
    for (auto _ : state) {
        feedPass();
        fed += int64_t(prints.size());
    }
    clock.stop();
    const long allocations = veltrane::bench::heapAllocations() - before;
    state.counters["events_per_pass"] = double(detected) / double(pass);
    state.SetItemsProcessed(fed);
    state.counters["allocs_per_print"] = double(allocations) / double(std::max<int64_t>(1, fed));
    veltrane::bench::reportRateBudget(state, "budget_prints_per_s", clock.rate(double(fed)),
                                      kTapeLanePrintsPerSecondBudget);
    veltrane::bench::reportNoAllocations(state, allocations);
}
BENCHMARK(BM_TapeLaneOnPrint)->Unit(benchmark::kMillisecond);

} // namespace
