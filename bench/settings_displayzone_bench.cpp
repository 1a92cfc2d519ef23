// The display zone on the axis painting path. Budgets: easternUtcOffset <= 100 ns,
// toDisplayBrokenDownTime in exchange time <= 200 ns, displayZoneLabelC <= 20 ns with no
// allocation in exchange time and <= 2 us for a custom zone.
#include "settings/DisplayZone.h"

#include "BenchAllocations.h"
#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using veltrane::bench::ensureCoreApp;

// 2024-03-10 00:00 UTC: a day that crosses into daylight time.
constexpr int64_t kDisplayZoneBenchStart = 1710028800;
constexpr double kEasternUtcOffsetBudgetNs = 100.0;
constexpr double kBrokenDownTimeBudgetNs = 200.0;
constexpr double kExchangeLabelBudgetNs = 20.0;
constexpr double kCustomLabelBudgetNs = 2'000.0;

// The settings of the benchmark's own, in a temporary folder.
void applyDisplayZoneForBench(const char* mode, const char* iana)
{
    ensureCoreApp();
    static QTemporaryDir folder;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings settings;
    settings.setValue(QLatin1String(veltrane::kDisplayTzModeKey), QString::fromLatin1(mode));
    settings.setValue(QLatin1String(veltrane::kDisplayTzIanaKey), QString::fromLatin1(iana));
    settings.sync();
    veltrane::applyDisplayZonePreferences();
}

void BM_EasternUtcOffset(benchmark::State& state)
{
    int64_t t = kDisplayZoneBenchStart;
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        benchmark::DoNotOptimize(veltrane::easternUtcOffset(t));
        t += 61;
    }
    clock.stop();
    veltrane::bench::reportBudgetNs(state, clock.meanNs(double(state.iterations())), kEasternUtcOffsetBudgetNs);
}
BENCHMARK(BM_EasternUtcOffset);

void BM_ToDisplayBrokenDownTimeExchange(benchmark::State& state)
{
    applyDisplayZoneForBench("exchange", "America/New_York");
    int64_t t = kDisplayZoneBenchStart;
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        benchmark::DoNotOptimize(veltrane::toDisplayBrokenDownTime(t));
        t += 61;
    }
    clock.stop();
    veltrane::bench::reportBudgetNs(state, clock.meanNs(double(state.iterations())), kBrokenDownTimeBudgetNs);
}
BENCHMARK(BM_ToDisplayBrokenDownTimeExchange);

// The exchange zone's label must not allocate; a custom zone's may.
void displayZoneLabelBench(benchmark::State& state, double budgetNs, bool noAllocations)
{
    char buffer[veltrane::kDisplayZoneLabelSize];
    int64_t t = kDisplayZoneBenchStart;
    veltrane::bench::BudgetClock clock;
    const long before = veltrane::bench::heapAllocations();
    clock.start();
    for (auto _ : state) {
        benchmark::DoNotOptimize(veltrane::displayZoneLabelC(t, buffer));
        t += 61;
    }
    clock.stop();
    const long allocations = veltrane::bench::heapAllocations() - before;
    state.counters["allocs_per_label"] = double(allocations) / double(std::max<int64_t>(1, state.iterations()));
    veltrane::bench::reportBudgetNs(state, clock.meanNs(double(state.iterations())), budgetNs);
    if (noAllocations)
        veltrane::bench::reportNoAllocations(state, allocations);
}

void BM_DisplayZoneLabelCExchange(benchmark::State& state)
{
    applyDisplayZoneForBench("exchange", "America/New_York");
    displayZoneLabelBench(state, kExchangeLabelBudgetNs, true);
}
BENCHMARK(BM_DisplayZoneLabelCExchange);

void BM_DisplayZoneLabelCCustom(benchmark::State& state)
{
    applyDisplayZoneForBench("custom", "Asia/Kolkata");
    displayZoneLabelBench(state, kCustomLabelBudgetNs, false);
    applyDisplayZoneForBench("exchange", "America/New_York");
}
BENCHMARK(BM_DisplayZoneLabelCCustom);

} // namespace
