// The off-thread body of indicator alerts: 100 RSI/VWAP jobs of 200 bars within 2 ms, and
// 20 study-output jobs (built-in studies computed over their bars) within 20 ms.
#include "alerts/IndicatorAlerts.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using veltrane::AlertCondition;
using veltrane::IndicatorJob;

std::vector<EngineBar> indicatorBenchBars(int seed)
{
    std::vector<EngineBar> bars;
    bars.reserve(veltrane::kIndicatorJobMaxBars);
    for (int i = 0; i < veltrane::kIndicatorJobMaxBars; ++i) {
        const double close = 5000.0 + 20.0 * std::sin(0.07 * (i + seed));
        bars.push_back(EngineBar{1700000000 + 60 * i, close - 0.5, close + 1.0, close - 1.0, close, 100.0 + i, 55.0, 45.0});
    }
    return bars;
}

AlertCondition indicatorBenchCondition(int field, int op, double value, int comb = 0)
{
    AlertCondition condition;
    condition.field = field;
    condition.op = op;
    condition.value = value;
    condition.comb = comb;
    return condition;
}

std::vector<IndicatorJob> indicatorBenchJobs(int count, bool studies)
{
    std::vector<IndicatorJob> jobs;
    for (int j = 0; j < count; ++j) {
        IndicatorJob job;
        job.alertId = QString::number(j);
        job.evaluationKey = job.alertId;
        job.bars = indicatorBenchBars(j);
        if (studies) {
            AlertCondition study = indicatorBenchCondition(4, 0, 50);
            study.studyTypeId = j % 2 ? QStringLiteral("rsi") : QStringLiteral("vwap");
            job.conditions = {study};
        } else {
            job.conditions = {indicatorBenchCondition(1, 1, 30), indicatorBenchCondition(2, 0, 5000, 1)};
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

void BM_IndicatorJobsRsiVwap(benchmark::State& state)
{
    const std::vector<IndicatorJob> jobs = indicatorBenchJobs(100, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::runIndicatorJobs(jobs));
}
BENCHMARK(BM_IndicatorJobsRsiVwap)->Unit(benchmark::kMicrosecond);

void BM_IndicatorJobsStudies(benchmark::State& state)
{
    const std::vector<IndicatorJob> jobs = indicatorBenchJobs(20, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::runIndicatorJobs(jobs));
}
BENCHMARK(BM_IndicatorJobsStudies)->Unit(benchmark::kMicrosecond);

} // namespace
