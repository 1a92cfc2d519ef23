// The display zone on the axis painting path. Budgets: easternUtcOffset <= 100 ns,
// toDisplayBrokenDownTime in exchange time <= 200 ns, displayZoneLabelC <= 20 ns with no
// allocation in exchange time and <= 2 us for a custom zone.
#include "settings/DisplayZone.h"

#include "BenchAllocations.h"
#include "BenchQtApp.h"

#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using veltrane::bench::ensureCoreApp;

// 2024-03-10 00:00 UTC: a day that crosses into daylight time.
constexpr int64_t kDisplayZoneBenchStart = 1710028800;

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
    for (auto _ : state) {
        benchmark::DoNotOptimize(veltrane::easternUtcOffset(t));
        t += 61;
    }
}
BENCHMARK(BM_EasternUtcOffset);

void BM_ToDisplayBrokenDownTimeExchange(benchmark::State& state)
{
    applyDisplayZoneForBench("exchange", "America/New_York");
    int64_t t = kDisplayZoneBenchStart;
    for (auto _ : state) {
        benchmark::DoNotOptimize(veltrane::toDisplayBrokenDownTime(t));
        t += 61;
    }
}
BENCHMARK(BM_ToDisplayBrokenDownTimeExchange);

void displayZoneLabelBench(benchmark::State& state)
{
    char buffer[veltrane::kDisplayZoneLabelSize];
    int64_t t = kDisplayZoneBenchStart;
    const long before = veltrane::bench::heapAllocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(veltrane::displayZoneLabelC(t, buffer));
        t += 61;
    }
    state.counters["allocs_per_label"] =
        double(veltrane::bench::heapAllocations() - before) / double(std::max<int64_t>(1, state.iterations()));
}

void BM_DisplayZoneLabelCExchange(benchmark::State& state)
{
    applyDisplayZoneForBench("exchange", "America/New_York");
    displayZoneLabelBench(state);
}
BENCHMARK(BM_DisplayZoneLabelCExchange);

void BM_DisplayZoneLabelCCustom(benchmark::State& state)
{
    applyDisplayZoneForBench("custom", "Asia/Kolkata");
    displayZoneLabelBench(state);
    applyDisplayZoneForBench("exchange", "America/New_York");
}
BENCHMARK(BM_DisplayZoneLabelCCustom);

} // namespace
