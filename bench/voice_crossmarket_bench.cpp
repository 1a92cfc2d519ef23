// The cross-market model takes every print batch of the trade bus and reads its series on
// the 30 s call-out tick. Budgets: a print costs a match against the focus and at most six
// partners and one bounded minute store; a read over 300-minute series of the focus and
// six partners is recomputed from scratch.
#include "voice/CrossMarketModel.h"

#include "BenchAllocations.h"
#include "BenchQtApp.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Wednesday 10:00 New York: the cash session, so ES follows NQ, RTY and YM.
int64_t benchCashMs()
{
    return QDateTime(QDate(2026, 3, 11), QTime(10, 0), QTimeZone("America/New_York")).toMSecsSinceEpoch();
}

QList<veltrane::TradeTick> crossBenchBatch()
{
    const char* symbols[] = {"ESZ5", "NQZ5", "RTYZ5", "YMZ5", "CLZ5", "AAPL", "ESZ5", "ESZ5"};
    std::mt19937 random(2026);
    QList<veltrane::TradeTick> batch;
    batch.reserve(4096);
    for (int i = 0; i < 4096; ++i) {
        const QString symbol = QLatin1String(symbols[random() % std::size(symbols)]);
        batch.append({symbol, 5000.0 + 0.25 * double(random() % 40), 1.0, random() % 2 == 0, 0});
    }
    return batch;
}

void BM_CrossMarketIngestTrades(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    qputenv("VELTRANE_BACKEND_URL", "http://127.0.0.1:9");
    veltrane::CrossMarketModel model;
    const int64_t now = benchCashMs();
    model.setClock([now] { return now; });
    model.setFocus(QStringLiteral("ES"));
    model.setActive(true);
    const QList<veltrane::TradeTick> batch = crossBenchBatch();
    model.ingestTrades(batch);  // every series holds the minute
    int64_t fed = 0;
    const long before = veltrane::bench::heapAllocations();
    for (auto _ : state) {
        model.ingestTrades(batch);
        fed += batch.size();
    }
    const long allocations = veltrane::bench::heapAllocations() - before;
    state.SetItemsProcessed(fed);
    state.counters["allocs_per_print"] = double(allocations) / double(std::max<int64_t>(1, fed));
}
BENCHMARK(BM_CrossMarketIngestTrades)->Unit(benchmark::kMicrosecond);

veltrane::MinuteSeries benchSeries(double base, double drift, double phase)
{
    veltrane::MinuteSeries series;
    constexpr int64_t kStart = 1'780'000'020;
    for (int i = 0; i < veltrane::kCrossMarketSeriesMinutes; ++i)
        series.insert(kStart + 60 * i, base * (1.0 + drift * i + std::sin(i * 1.7 + phase) * 0.0006));
    return series;
}

void BM_CrossMarketRead(benchmark::State& state)
{
    const veltrane::MinuteSeries focus = benchSeries(5000, 0.00001, 0);
    QList<veltrane::PartnerSeries> partners;
    for (int p = 0; p < 6; ++p) {
        partners.append({QStringLiteral("P%1").arg(p),
                         std::make_shared<const veltrane::MinuteSeries>(benchSeries(100 + p, 0.00002 * p, 0.1 * p))});
    }
    int leaders = 0;
    for (auto _ : state) {
        const veltrane::CrossMarketRead read = veltrane::computeCrossMarketRead(&focus, partners);
        leaders += read.kind == veltrane::CrossMarketRead::Leader;
        benchmark::DoNotOptimize(read);
    }
    state.counters["leader_reads"] = leaders;
}
BENCHMARK(BM_CrossMarketRead)->Unit(benchmark::kMicrosecond);

} // namespace
