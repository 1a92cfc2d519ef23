// The plug-in host's costs: the first ask of a compute for the largest book, tape and
// gamma profile a plug-in can get, and a no-op plug-in study over 100,000 bars next to
// a plain copy of those bars.
#include "marketdata/DepthBook.h"
#include "marketdata/DorizarGexLevel.h"
#include "marketdata/GexRecords.h"
#include "marketdata/TradeTick.h"
#include "studies/PluginHealth.h"
#include "studies/PluginHostServices.h"
#include "studies/PluginStudy.h"
#include "studies/ThreadStudyNote.h"

#include <QDateTime>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace veltrane::studies {
namespace {

int64_t pluginBenchNow()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The feed open, "ES" as the thread's study symbol, and a binding with its sink.
class PluginBenchHost {
public:
    PluginBenchHost()
    {
        StudyMarketFeed::instance().reset();
        StudyMarketFeed::instance().setEnabled(true);
        saved_ = swapThreadStudyNote(QStringLiteral("ES"));
    }
    ~PluginBenchHost()
    {
        restoreThreadStudyNote(saved_);
        StudyMarketFeed::instance().reset();
    }
    void newCompute() { rearmStudyMarketBinding(binding_); }
    VtSink* sink() { return asVtSink(sink_); }
    const VtSinkApi api = pluginSinkApi();

private:
    QString saved_;
    StudyOutput output_;
    StudyMarketBinding binding_;
    PluginSink sink_{kPluginSinkTag, 1, &output_, 0, &binding_};
};

void BM_PluginDepthFirstAsk256(benchmark::State& state)
{
    PluginBenchHost host;
    auto book = std::make_shared<DepthBook>();
    for (int i = 0; i < 256; ++i) {
        book->bids.push_back({5000.0 - 0.25 * i, 10 + i});
        book->asks.push_back({5000.25 + 0.25 * i, 10 + i});
    }
    book->bestBid = 5000.0;
    book->bestAsk = 5000.25;
    VtDepth record{};
    int64_t computes = 0;
    for (auto _ : state) {
        // Kept younger than the 5 s after which a book is stale.
        if (computes++ % 4096 == 0) {
            state.PauseTiming();
            StudyMarketFeed::instance().publishDepth(QStringLiteral("ESM6"), book, pluginBenchNow());
            state.ResumeTiming();
        }
        host.newCompute();
        record.size = sizeof record;
        host.api.depth(host.sink(), &record, 256);
        benchmark::DoNotOptimize(record.bids);
    }
    state.counters["bid_count"] = double(record.bid_count);
    state.counters["status"] = double(record.status);
}
BENCHMARK(BM_PluginDepthFirstAsk256);

void BM_PluginTapeFirstAsk4096(benchmark::State& state)
{
    PluginBenchHost host;
    QList<TradeTick> prints;
    for (int i = 0; i < 4096; ++i)
        prints.append(TradeTick{QStringLiteral("ES"), 5000.0 + i % 8, 1.0, i % 2 == 0, 0});
    StudyMarketFeed::instance().publishTrades(prints, pluginBenchNow());
    VtTape record{};
    for (auto _ : state) {
        host.newCompute();
        record.size = sizeof record;
        host.api.tape(host.sink(), &record, 4096);
        benchmark::DoNotOptimize(record.prints);
    }
    state.counters["count"] = double(record.count);
}
BENCHMARK(BM_PluginTapeFirstAsk4096);

void BM_PluginGammaFirstAsk512(benchmark::State& state)
{
    PluginBenchHost host;
    QList<GexStrike> strikes;
    for (int i = 0; i < 512; ++i) {
        GexStrike row;
        row.strike = 4000 + 5.0 * i;
        row.netGex = i;
        row.callGex = 1;
        row.putGex = -1;
        strikes.append(row);
    }
    QList<DorizarGexLevel> lines;
    for (int i = 0; i < 64; ++i)
        lines.append(DorizarGexLevel{5000.0 + i, QStringLiteral("Call Wall"), DorizarGexLevel::CallWall});
    GexSummary summary;
    summary.spot = 5200;
    StudyMarketFeed::instance().publishGamma(QStringLiteral("ES"), strikes, lines, summary, pluginBenchNow());
    VtGamma record{};
    for (auto _ : state) {
        host.newCompute();
        record.size = sizeof record;
        host.api.gamma(host.sink(), &record, 512);
        benchmark::DoNotOptimize(record.levels);
    }
    state.counters["level_count"] = double(record.level_count);
}
BENCHMARK(BM_PluginGammaFirstAsk512);

std::vector<Bar> pluginBenchBars()
{
    std::vector<Bar> bars(100'000);
    for (std::size_t i = 0; i < bars.size(); ++i)
        bars[i] = Bar{int64_t(1'700'000'000 + 60 * i), 1, 2, 0.5, 1.5, 1.5, 10, 6, 4, 0};
    return bars;
}

int pluginBenchInstance = 0;
void* pluginBenchCreate()
{
    return &pluginBenchInstance;
}
void pluginBenchCompute(void*, const VtSeries* series, uint64_t, const VtInput*, int32_t, VtSink*, const VtSinkApi*)
{
    benchmark::DoNotOptimize(series->bars);
}

void BM_PluginStudyNoOpCompute100k(benchmark::State& state)
{
    const std::vector<Bar> bars = pluginBenchBars();
    PluginStudyParts parts;
    parts.entry.create = &pluginBenchCreate;
    parts.entry.compute = &pluginBenchCompute;
    parts.typeId = "bench.noop";
    parts.displayName = "No-op";
    parts.health = std::make_shared<PluginHealth>(parts.typeId);
    const auto study = makePluginStudy(parts);
    StudyContext context;
    context.bars = bars.data();
    context.count = bars.size();
    StudyOutput out;
    for (auto _ : state) {
        study->compute(context, 0, out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PluginStudyNoOpCompute100k)->Unit(benchmark::kMicrosecond);

// What the overhead is measured against.
void BM_PluginStudyBarsMemcpy100k(benchmark::State& state)
{
    const std::vector<Bar> bars = pluginBenchBars();
    std::vector<VtBar> copy(bars.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bars.data(), bars.size() * sizeof(Bar));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PluginStudyBarsMemcpy100k)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane::studies
