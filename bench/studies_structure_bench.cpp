// The market-structure and session studies over 100,000 one-minute bars: swing pivots
// with their labels and breaks, support/resistance zones, the session levels and the
// session VWAP bands, and the empty compute of the chart-drawn studies.
#include "studies/ChartDrawnStudies.h"
#include "studies/SessionStudies.h"
#include "studies/StudySelfTests.h"
#include "studies/SwingStudies.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace veltrane::studies {
namespace {

constexpr size_t kStructureBenchBars = 100'000;

// Waves of a few periods with noise, so pivots and zones form all along.
const std::vector<Bar>& structureBenchBars()
{
    static const std::vector<Bar> bars = [] {
        std::vector<Bar> out(kStructureBenchBars);
        uint32_t seed = 12345;
        for (size_t i = 0; i < out.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = (double(seed >> 8) / double(1u << 24) - 0.5) * 2;
            const double price = 4500 + 20 * std::sin(double(i) * 0.05) + 8 * std::sin(double(i) * 0.013) + noise;
            Bar& bar = out[i];
            bar.time = 1'700'038'800 + int64_t(i) * 60;
            bar.open = price - 0.25;
            bar.close = bar.altClose = price;
            bar.high = price + 0.75;
            bar.low = price - 1;
            bar.volume = 100 + double(seed % 50);
            bar.buyVolume = bar.volume * 0.6;
            bar.sellVolume = bar.volume * 0.4;
        }
        return out;
    }();
    return bars;
}

template <typename StudyClass>
void computeStructureStudy(benchmark::State& state)
{
    const std::vector<Bar>& bars = structureBenchBars();
    const StudyContext context = selfTestContext(bars);
    StudyClass study;
    study.fillDefaults();
    StudyOutput out;
    for (auto _ : state) {
        study.compute(context, 0, out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(bars.size()));
}

void BM_SwingStructure100k(benchmark::State& state)
{
    computeStructureStudy<SwingStructureStudy>(state);
}
BENCHMARK(BM_SwingStructure100k)->Unit(benchmark::kMillisecond);

void BM_SrZones100k(benchmark::State& state)
{
    computeStructureStudy<SrZonesStudy>(state);
}
BENCHMARK(BM_SrZones100k)->Unit(benchmark::kMillisecond);

void BM_SessionLevels100k(benchmark::State& state)
{
    computeStructureStudy<SessionLevelsStudy>(state);
}
BENCHMARK(BM_SessionLevels100k)->Unit(benchmark::kMillisecond);

void BM_VwapBands100k(benchmark::State& state)
{
    computeStructureStudy<VwapBandsStudy>(state);
}
BENCHMARK(BM_VwapBands100k)->Unit(benchmark::kMillisecond);

void BM_ChartDrawnStudies100k(benchmark::State& state)
{
    computeStructureStudy<OptionPayoffStudy>(state);
}
BENCHMARK(BM_ChartDrawnStudies100k)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane::studies
