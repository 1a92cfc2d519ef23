// Chart response reading and the chart and footprint builds on top of it.
// The chart build should stay within 1.5x of the bare read of its document.
#include <veltrane/chart_v2.h>
#include <veltrane/footprint_v2.h>

#include "ChartJsonFixture.h"
#include "records/ChartJson.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using veltrane::testing::ChartFixtureOptions;
using veltrane::testing::generateChartJson;

// About 4 MB: 5,000 bars with 20 footprint levels each.
const std::string& chartDocument()
{
    static const std::string document =
        generateChartJson(ChartFixtureOptions{.seed = 2024, .barCount = 5000, .levelsPerBar = 20});
    return document;
}

const std::string& footprintDocument()
{
    static const std::string document =
        generateChartJson(ChartFixtureOptions{.seed = 2025, .barCount = 5000, .levelsPerBar = 50});
    return document;
}

void BM_ChartJsonRead(benchmark::State& state)
{
    const std::string& document = chartDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::json::read<veltrane::ffi::ChartJsonRoot>(document));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_ChartJsonRead)->Unit(benchmark::kMillisecond);

void BM_ChartV2Compute(benchmark::State& state)
{
    const std::string& document = chartDocument();
    for (auto _ : state) {
        ChartV2Result* result = veltrane_chart_v2_compute("ES", document.c_str(), 0.25);
        if (!result) {
            state.SkipWithError(veltrane_last_error());
            break;
        }
        veltrane_chart_v2_free(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_ChartV2Compute)->Unit(benchmark::kMillisecond);

void BM_FootprintV2Compute(benchmark::State& state)
{
    const std::string& document = footprintDocument();
    for (auto _ : state) {
        FootprintV2Result* result = veltrane_footprint_v2_compute("ES", document.c_str(), 0.25);
        if (!result) {
            state.SkipWithError(veltrane_last_error());
            break;
        }
        veltrane_footprint_v2_free(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_FootprintV2Compute)->Unit(benchmark::kMillisecond);

} // namespace
