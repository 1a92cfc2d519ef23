// The GUI thread's share of a chart build's studies at 20,000 one-minute bars with the
// Redav Uravizara study on (alone, and with the rest of the seeded structure studies):
// taking in what the build job computed, results and member objects, against the pass
// the chart ran before over its own objects to fill their member state.
#include "charts/ChartBuildJob.h"
#include "studies/ChartStudyList.h"

#include "ChartBenchBars.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace veltrane {
namespace {

constexpr int kInstallBenchBars = 20'000;

std::vector<std::string> installBenchStudies(int64_t set)
{
    if (set == 0)
        return {"trendarchitect"};
    return {"swings", "srzones", "sessions", "vwapbands", "trendarchitect"};
}

// A chart's study list and one build of its studies over the bench bars, the forming bar
// 30 s after it opened.
struct InstallBenchBuild {
    explicit InstallBenchBuild(int64_t set)
    {
        for (const std::string& type : installBenchStudies(set))
            list.add(QString::fromStdString(type));
        request.symbol = QStringLiteral("ES");
        request.history = bench::chartBenchMinuteBars(kInstallBenchBars);
        request.tickSize = 0.25;
        request.studySpecs = list.specs();
        request.timeframeMs = 60'000;
        request.submittedAtMs = (bench::kChartBenchFirstSec + 60LL * (kInstallBenchBars - 1)) * 1000 + 30'000;
        request.useSecondaryPrices = true;
        snapshot = runChartBuildJob(request);
    }
    // The bars as the chart converts them while it prepares the next frame.
    void fillBars() { fillStudyBars(snapshot->workspace->result(), request.useSecondaryPrices, bars); }

    ChartStudyList list;
    ChartBuildRequest request;
    std::shared_ptr<ChartComputedSnapshot> snapshot;
    std::vector<studies::Bar> bars;
};

// Now: the results by id and the job's member objects swapped in (the same snapshot swaps
// the objects back and forth, which costs what one install costs), then the bars converted
// for the forming bar's pass that still follows an install.
void BM_ChartStudiesInstallBuiltResults(benchmark::State& state)
{
    InstallBenchBuild build(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(installComputedStudies(build.list, *build.snapshot));
        build.fillBars();
        benchmark::DoNotOptimize(build.bars.data());
    }
}
BENCHMARK(BM_ChartStudiesInstallBuiltResults)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Before: the results installed, then the bars converted and the studies with member state
// computed again on the chart's own objects.
void BM_ChartStudiesInstallThenMemberPass(benchmark::State& state)
{
    InstallBenchBuild build(state.range(0));
    for (auto _ : state) {
        build.list.installResults(build.snapshot->studyResults);
        build.fillBars();
        const studies::StudyContext context{
            .bars = build.bars.data(),
            .count = build.bars.size(),
            .tickSize = build.request.tickSize,
            .lastBarClosed = false,
            .barSeconds = 60,
        };
        benchmark::DoNotOptimize(build.list.computeMemberStudies(context));
    }
}
BENCHMARK(BM_ChartStudiesInstallThenMemberPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace veltrane
