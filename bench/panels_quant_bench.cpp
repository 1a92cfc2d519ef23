// Study Wind Tunnel: a full run, the outcome measurement, assembling fetched ranges, parsing
// one range answer, and painting the report.
#include "panels/quant/WindTunnelWindow.h"
#include "studies/WindTunnelOutcomes.h"
#include "studies/tests/WindTunnelFixtures.h"

#include "BenchQtApp.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace veltrane {
namespace {

constexpr size_t kQuantBenchBars = 180'000; // 26 weeks of one-minute bars

const std::vector<studies::Bar>& quantBenchBars()
{
    static const std::vector<studies::Bar> bars = testing_support::seededWalkBars(kQuantBenchBars, 42);
    return bars;
}

void BM_WindTunnelFullRsiRun(benchmark::State& state)
{
    studies::WindTunnelJob job;
    job.specs = {testing_support::rsiSpec(1)};
    job.studyId = 1;
    job.condition = {studies::FiringKind::CrossesAbove, 70};
    job.bars = std::make_shared<const std::vector<studies::Bar>>(quantBenchBars());
    for (auto _ : state) {
        auto out = runWindTunnelJob(job);
        benchmark::DoNotOptimize(out->firings.size());
    }
}
BENCHMARK(BM_WindTunnelFullRsiRun)->Unit(benchmark::kMillisecond);

void BM_WindTunnelMeasureOutcomes(benchmark::State& state)
{
    std::vector<uint64_t> firings;
    for (uint64_t i = 2000; firings.size() < 5000; i += 35)
        firings.push_back(i);
    for (auto _ : state) {
        const studies::WindTunnelOutcomes out =
            studies::windTunnelMeasureOutcomes(quantBenchBars(), firings, true, 60, 2000, [](int64_t) { return 9; });
        benchmark::DoNotOptimize(out.rows.size());
    }
}
BENCHMARK(BM_WindTunnelMeasureOutcomes)->Unit(benchmark::kMillisecond);

QByteArray quantBenchAnswer(qint64 from, size_t rows)
{
    QJsonArray ohlc;
    const auto bars = testing_support::seededWalkBars(rows, uint32_t(from));
    for (size_t i = 0; i < rows; ++i)
        ohlc.append(QJsonObject{{"time", double(from + 60 * qint64(i))}, {"open", bars[i].open}, {"high", bars[i].high},
                                {"low", bars[i].low}, {"close", bars[i].close}, {"volume", 100},
                                {"source", "trades"}});
    return QJsonDocument(QJsonObject{{"ohlc", ohlc}}).toJson(QJsonDocument::Compact);
}

void BM_WindTunnelParseRangeAnswer(benchmark::State& state)
{
    const QByteArray body = quantBenchAnswer(1'700'000'000, 10'080);
    for (auto _ : state) {
        std::vector<WindTunnelWindow::RecordedBar> rows;
        readRecordedBars(body, 0, 1LL << 40, rows);
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_WindTunnelParseRangeAnswer)->Unit(benchmark::kMillisecond);

void BM_WindTunnelAssembleRanges(benchmark::State& state)
{
    // 26 ranges of 10,000 rows, newest first, as a fetch gathers them.
    std::vector<WindTunnelWindow::RecordedBar> gathered;
    for (int range = 25; range >= 0; --range) {
        const auto bars = testing_support::seededWalkBars(10'000, uint32_t(range));
        for (studies::Bar bar : bars) {
            bar.time += qint64(range) * 600'000;
            gathered.push_back({bar, true});
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<WindTunnelWindow::RecordedBar> rows = gathered;
        state.ResumeTiming();
        qint64 leftOut = 0;
        benchmark::DoNotOptimize(assembleRecordedBars(rows, leftOut).size());
    }
}
BENCHMARK(BM_WindTunnelAssembleRanges)->Unit(benchmark::kMillisecond);

struct QuantBenchReport : WindTunnelWindow {
    using WindTunnelWindow::paintContent;
};

void BM_WindTunnelPaintReport(benchmark::State& state)
{
    bench::ensureCoreApp();
    auto out = std::make_shared<WindTunnelWindow::Outcome>();
    out->scoredBars = 180'000;
    out->scoredFrom = 1'700'000'000;
    out->scoredTo = 1'710'000'000;
    for (int i = 0; i < 1000; ++i) {
        out->firings.push_back({uint64_t(i), 1'700'000'000 + 600 * i, 5000.0 + i, 1.25, -2.5, 4.0});
        out->hourCount[size_t(i % 24)] += 1;
        out->hourMean[size_t(i % 24)] = (i % 5) - 2.0;
        out->curve.push_back(i * 0.5);
    }
    out->firingStats[1].count = 1000;
    QuantBenchReport window;
    window.resize(900, 700);
    window.showOutcomeForTest(out, 60);
    QImage image(900, 700, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        window.paintContent(painter, QRect(0, 0, 900, 700));
    }
}
BENCHMARK(BM_WindTunnelPaintReport)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace veltrane
