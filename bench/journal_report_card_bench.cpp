// The journal's figures that run on the GUI thread over a full book of 5,000 closed trades
// (16 ms is the GUI thread's budget for any of them): one report card rendered, one
// ladder's session figures, and the copies the CSV export takes before its worker starts.
#include "journal/ReportCardRenderer.h"
#include "journal/TradeStats.h"
#include "journal/TradeStore.h"

#include "journal/tests/JournalTestSupport.h"

#include "BenchQtApp.h"

#include <QDateTime>
#include <QHash>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using veltrane::JournalTrade;
using veltrane::TradeStore;

TradeStore& reportCardBenchStore()
{
    static TradeStore* store = [] {
        veltrane::bench::ensureCoreApp();
        if (!veltrane::testing_support::journalTestDb().isOpen())
            std::abort();
        return &TradeStore::instance();
    }();
    store->clearTradesForTests();
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    for (int n = 0; n < 5'000; ++n) {
        JournalTrade t;
        t.id = 8'000'000 + n;
        t.account = n % 5 ? QStringLiteral("LIVE") : QStringLiteral("PAPER");
        t.symbol = n % 3 ? QStringLiteral("ES") : QStringLiteral("NQ");
        t.direction = n % 2 ? 1 : -1;
        t.qtyMax = 1 + n % 3;
        t.openMs = now - int64_t(5'000 - n) * 120'000;
        t.closeMs = t.openMs + 60'000;
        t.entryFills = {{t.openMs, 5000.25, 1, 1.0, {}, 0.0, {}, {}, 1}};
        t.exitFills = {{t.closeMs, 5001.0, -1, 1.0, {}, 0.0, {}, {}, n % 5 ? 1 : 2}};
        t.refreshFeeProvenance();
        t.netPnl = (n % 7) * 12.5 - 30.0;
        t.grossPnl = t.netPnl + 2.0;
        t.fees = 2.0;
        t.rMultiple = n % 4 ? (n % 9) * 0.25 - 1.0 : veltrane::kJournalNaN;
        t.tagIds = {1 + n % 6};
        store->storeTrade(t);
    }
    return *store;
}

void BM_ReportCardRenderWholeBook(benchmark::State& state)
{
    reportCardBenchStore();
    veltrane::ReportCardRequest request;
    request.title = QStringLiteral("Year to date");
    for (auto _ : state) {
        const QImage card = veltrane::ReportCardRenderer::render(request);
        benchmark::DoNotOptimize(card.constBits());
    }
}
BENCHMARK(BM_ReportCardRenderWholeBook)->Unit(benchmark::kMillisecond);

void BM_ReportCardRenderTagScope(benchmark::State& state)
{
    reportCardBenchStore();
    veltrane::ReportCardRequest request;
    request.title = QStringLiteral("Year to date");
    request.scopeKind = veltrane::ReportCardTag;
    request.scopeId = 2;
    request.scopeLabel = QStringLiteral("Breakout");
    request.showDollars = true;
    for (auto _ : state) {
        const QImage card = veltrane::ReportCardRenderer::render(request);
        benchmark::DoNotOptimize(card.constBits());
    }
}
BENCHMARK(BM_ReportCardRenderTagScope)->Unit(benchmark::kMillisecond);

// What the order-routing side does per open ladder at each refresh.
void BM_TradeStatsForOneLadder(benchmark::State& state)
{
    reportCardBenchStore();
    veltrane::SymbolSessionQuery query;
    query.symbol = QStringLiteral("ES");
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::tradeStatsFor(query).trades);
}
BENCHMARK(BM_TradeStatsForOneLadder)->Unit(benchmark::kMillisecond);

// The GUI thread's part of EXPORT CSV: the trades of the filter and the tag names.
void BM_JournalCsvExportCopies(benchmark::State& state)
{
    TradeStore& store = reportCardBenchStore();
    for (auto _ : state) {
        const QList<JournalTrade> trades = store.trades(veltrane::TradeFilter());
        QHash<int, QString> names;
        for (const veltrane::JournalTag& tag : store.tags())
            names.insert(tag.id, tag.name);
        benchmark::DoNotOptimize(trades.size() + names.size());
    }
}
BENCHMARK(BM_JournalCsvExportCopies)->Unit(benchmark::kMillisecond);

} // namespace
