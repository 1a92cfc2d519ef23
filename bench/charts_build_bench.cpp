// Chart builds off the GUI thread: the build job, the closed-bar hash taken on every
// submit and install, the identical-bytes check that spares a build, and the compare
// symbol's closes table.
#include "charts/ChartBuildJob.h"
#include "charts/CompareSeriesData.h"

#include "BenchBudget.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

QByteArray chartHistory(int bars)
{
    QJsonArray ohlc;
    for (int i = 0; i < bars; ++i) {
        const double price = 5000.0 + (i % 400) * 0.25;
        ohlc.append(QJsonObject{{"time", qint64(1'700'000'000) + i * 60},
                                {"open", price},
                                {"high", price + 1.25},
                                {"low", price - 0.75},
                                {"close", price + 0.5},
                                {"volume", 100 + i % 50},
                                {"buy_volume", 60 + i % 30},
                                {"sell_volume", 40 + i % 20}});
    }
    return QJsonDocument(QJsonObject{{"symbol", "ES"}, {"ohlc", ohlc}}).toJson(QJsonDocument::Compact);
}

veltrane::ChartBuildRequest buildRequest(int bars)
{
    veltrane::ChartBuildRequest request;
    request.symbol = "ES";
    request.history = chartHistory(bars);
    request.tickSize = 0.25;
    request.timeframeMs = 60000;
    request.submittedAtMs = 1'700'000'000'000;
    request.useSecondaryPrices = true;
    return request;
}

// Budget: 3 ms for 2,000 bars, 30 ms for 20,000.
constexpr double kBuild2000BarsBudgetMs = 3.0;
constexpr double kBuild20000BarsBudgetMs = 30.0;

void BM_ChartBuildJobNoStudies(benchmark::State& state)
{
    const veltrane::ChartBuildRequest request = buildRequest(static_cast<int>(state.range(0)));
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::runChartBuildJob(request));
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())),
                                    state.range(0) <= 2000 ? kBuild2000BarsBudgetMs : kBuild20000BarsBudgetMs);
}
BENCHMARK(BM_ChartBuildJobNoStudies)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_DataTailHash20000Bars(benchmark::State& state)
{
    const auto snapshot = veltrane::runChartBuildJob(buildRequest(20000));
    const ChartV2Result* result = snapshot->workspace->result();
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::dataTailHash(result, true));
}
BENCHMARK(BM_DataTailHash20000Bars);

// Budget: 0.5 ms. Two separate buffers, so the comparison cannot stop at a shared pointer.
constexpr double kIdenticalBytesBudgetMs = 0.5;

void BM_IdenticalHistoryBytes2MB(benchmark::State& state)
{
    const QByteArray stored = chartHistory(20000).leftJustified(2 * 1024 * 1024, ' ', true);
    const QByteArray fetched(stored.constData(), stored.size());
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(stored == fetched);
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kIdenticalBytesBudgetMs);
}
BENCHMARK(BM_IdenticalHistoryBytes2MB)->Unit(benchmark::kMicrosecond);

void BM_CompareSeriesBuild(benchmark::State& state)
{
    const QByteArray body = chartHistory(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::buildCompareSeries(body));
}
BENCHMARK(BM_CompareSeriesBuild)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
