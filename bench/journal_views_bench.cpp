// The journal window's parts over a full book: 5,000 closed trades, 3 open trips and 40
// tags, offscreen. Budgets: a blotter refresh 5 ms, a sort by NET P&L or SYMBOL 10 ms, a
// 40-row blotter paint with chips 8 ms, a tag wall paint 1 ms, one store signal's refresh of
// the journal window 5 ms. Work that shares the GUI thread's 16 ms: a report card (whole
// book, and a tag scope with dollars), one ladder's session figures read from the whole book,
// and the copies EXPORT CSV takes before its worker starts. A refresh of a desk of twelve
// ladders from the figures kept as trades close: 0.1 ms.
#include "journal/JournalBlotterModel.h"
#include "journal/JournalBlotterProxy.h"
#include "journal/JournalBlotterView.h"
#include "journal/JournalWindow.h"
#include "journal/ReportCardRenderer.h"
#include "journal/TagChipDelegate.h"
#include "journal/TagChipWall.h"
#include "journal/TradeStats.h"
#include "journal/TradeStore.h"

#include "journal/tests/JournalTestSupport.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <QDateTime>
#include <QHash>
#include <QHeaderView>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using veltrane::JournalTrade;
using veltrane::TradeStore;

constexpr double kBlotterRefreshBudgetMs = 5.0;
constexpr double kBlotterSortBudgetMs = 10.0;
constexpr double kBlotterPaintBudgetMs = 8.0;
constexpr double kTagWallPaintBudgetMs = 1.0;
constexpr double kWindowStoreRefreshBudgetMs = 5.0;
constexpr double kSharedFrameBudgetMs = 16.0;
constexpr double kDeskOfLaddersBudgetMs = 0.1;

// The book of these benchmarks, built once in the shared benchmark journal.
TradeStore& journalViewsBenchStore()
{
    static TradeStore* store = [] {
        veltrane::bench::ensureCoreApp();
        if (!veltrane::testing_support::journalTestDb().isOpen())
            std::abort();
        TradeStore& s = TradeStore::instance();
        while (s.tags().size() < 40)
            s.createTag(QStringLiteral("Bench tag %1").arg(s.tags().size()), int(s.tags().size() % 4),
                        int(s.tags().size() % 12), 0);
        return &s;
    }();
    store->clearTradesForTests();
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    const QList<veltrane::JournalTag>& tags = store->tags();
    for (int n = 0; n < 5'000; ++n) {
        JournalTrade t;
        t.id = 7'000'000 + n;
        t.account = QStringLiteral("PAPER");
        t.symbol = n % 3 ? QStringLiteral("ES") : QStringLiteral("nq");
        t.direction = n % 2 ? 1 : -1;
        t.qtyMax = 1 + n % 3;
        t.openMs = now - int64_t(5'000 - n) * 120'000;
        t.closeMs = t.openMs + 60'000;
        t.entryFills = {{t.openMs, 5000.25, 1, 1.0, {}, 0.0, {}, {}, 1}};
        t.exitFills = {{t.closeMs, 5001.0, -1, 1.0, {}, 0.0, {}, {}, n % 5 ? 1 : 2}};
        t.refreshFeeProvenance();
        t.netPnl = (n % 7) * 12.5 - 30.0;
        t.rMultiple = n % 4 ? (n % 9) * 0.25 - 1.0 : veltrane::kJournalNaN;
        t.rating = n % 4;
        t.tagIds = {tags[n % tags.size()].id, tags[(n + 5) % tags.size()].id, tags[(n + 11) % tags.size()].id};
        store->storeTrade(t);
    }
    for (const char* symbol : {"CL", "GC", "ZB"})
        store->recordFill(QString::fromLatin1(symbol), QStringLiteral("BUY"), 1, 100.0, 1.0, {}, 0.0,
                          QStringLiteral("PAPER"), now - 30'000, {}, {}, 1, {});
    return *store;
}

void BM_JournalBlotterRefresh(benchmark::State& state)
{
    journalViewsBenchStore();
    veltrane::JournalBlotterModel model;
    veltrane::JournalBlotterProxy proxy;
    proxy.setSourceModel(&model);
    proxy.sort(veltrane::BlotterTime, Qt::DescendingOrder);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        model.refresh();
    clock.stop();
    state.counters["rows"] = model.rowCount();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kBlotterRefreshBudgetMs);
}
BENCHMARK(BM_JournalBlotterRefresh)->Unit(benchmark::kMillisecond);

void journalBlotterSortBench(benchmark::State& state, int column)
{
    journalViewsBenchStore();
    veltrane::JournalBlotterModel model;
    veltrane::JournalBlotterProxy proxy;
    proxy.setSourceModel(&model);
    bool ascending = true;
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        proxy.sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kBlotterSortBudgetMs);
}

void BM_JournalBlotterSortByNet(benchmark::State& state)
{
    journalBlotterSortBench(state, veltrane::BlotterNet);
}
BENCHMARK(BM_JournalBlotterSortByNet)->Unit(benchmark::kMillisecond);

void BM_JournalBlotterSortBySymbol(benchmark::State& state)
{
    journalBlotterSortBench(state, veltrane::BlotterSymbol);
}
BENCHMARK(BM_JournalBlotterSortBySymbol)->Unit(benchmark::kMillisecond);

void BM_JournalBlotterPaintFortyRows(benchmark::State& state)
{
    journalViewsBenchStore();
    veltrane::JournalBlotterModel model;
    veltrane::JournalBlotterProxy proxy;
    proxy.setSourceModel(&model);
    veltrane::JournalBlotterView view;
    veltrane::TagChipDelegate delegate;
    view.setModel(&proxy);
    view.setItemDelegateForColumn(veltrane::BlotterTags, &delegate);
    view.verticalHeader()->setDefaultSectionSize(20);
    view.resize(1280, 40 * 20 + view.horizontalHeader()->sizeHint().height() + 4);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kBlotterPaintBudgetMs);
}
BENCHMARK(BM_JournalBlotterPaintFortyRows)->Unit(benchmark::kMillisecond);

// One store signal's work in the journal window: the blotter reloads and every dependent
// view (strip, tag line, banner, analytics, debrief, day card) refreshes over the whole book.
void BM_JournalWindowStoreRefresh(benchmark::State& state)
{
    journalViewsBenchStore();
    veltrane::JournalWindow window;
    window.resize(1280, 800);
    window.selectAllRange();
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        window.blotterModel->refresh();
        QMetaObject::invokeMethod(&window, "refreshAll", Qt::DirectConnection);
    }
    clock.stop();
    state.counters["rows"] = window.blotterModel->rowCount();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kWindowStoreRefreshBudgetMs);
}
BENCHMARK(BM_JournalWindowStoreRefresh)->Unit(benchmark::kMillisecond);

void BM_JournalTagWallPaint(benchmark::State& state)
{
    journalViewsBenchStore();
    veltrane::TagChipWall wall(true);
    wall.resize(1280, 200);
    wall.relayout();
    QImage image(wall.size(), QImage::Format_ARGB32_Premultiplied);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        wall.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    clock.stop();
    state.counters["tags"] = double(TradeStore::instance().tags().size());
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kTagWallPaintBudgetMs);
}
BENCHMARK(BM_JournalTagWallPaint)->Unit(benchmark::kMicrosecond);

void reportCardBench(benchmark::State& state, const veltrane::ReportCardRequest& request)
{
    journalViewsBenchStore();
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        const QImage card = veltrane::ReportCardRenderer::render(request);
        benchmark::DoNotOptimize(card.constBits());
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kSharedFrameBudgetMs);
}

void BM_ReportCardRenderWholeBook(benchmark::State& state)
{
    veltrane::ReportCardRequest request;
    request.title = QStringLiteral("Year to date");
    reportCardBench(state, request);
}
BENCHMARK(BM_ReportCardRenderWholeBook)->Unit(benchmark::kMillisecond);

void BM_ReportCardRenderTagScope(benchmark::State& state)
{
    veltrane::ReportCardRequest request;
    request.title = QStringLiteral("Year to date");
    request.scopeKind = veltrane::ReportCardTag;
    request.scopeId = TradeStore::instance().tags().value(2).id;
    request.scopeLabel = QStringLiteral("Bench tag");
    request.showDollars = true;
    reportCardBench(state, request);
}
BENCHMARK(BM_ReportCardRenderTagScope)->Unit(benchmark::kMillisecond);

// What the order-routing side does per open ladder at each refresh.
void BM_TradeStatsForOneLadder(benchmark::State& state)
{
    journalViewsBenchStore();
    veltrane::SymbolSessionQuery query;
    query.symbol = QStringLiteral("ES");
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::tradeStatsFor(query).trades);
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kSharedFrameBudgetMs);
}
BENCHMARK(BM_TradeStatsForOneLadder)->Unit(benchmark::kMillisecond);

// What the ladders of a desk ask at each refresh, from the figures kept as trades close.
void BM_SessionStatsDeskOfLadders(benchmark::State& state)
{
    TradeStore& store = journalViewsBenchStore();
    veltrane::SessionStatsBook book(store);
    QList<veltrane::SymbolSessionQuery> ladders;
    for (int n = 0; n < 12; ++n) {
        veltrane::SymbolSessionQuery query;
        query.symbol = n % 2 ? QStringLiteral("ES") : QStringLiteral("NQ");
        query.positionQty = n;
        ladders.append(query);
    }
    for (const veltrane::SymbolSessionQuery& query : std::as_const(ladders))
        book.stats(query);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        for (const veltrane::SymbolSessionQuery& query : std::as_const(ladders))
            benchmark::DoNotOptimize(book.stats(query).trades);
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kDeskOfLaddersBudgetMs);
}
BENCHMARK(BM_SessionStatsDeskOfLadders)->Unit(benchmark::kMicrosecond);

void BM_JournalCsvExportCopies(benchmark::State& state)
{
    TradeStore& store = journalViewsBenchStore();
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        const QList<JournalTrade> trades = store.trades(veltrane::TradeFilter());
        QHash<int, QString> names;
        for (const veltrane::JournalTag& tag : store.tags())
            names.insert(tag.id, tag.name);
        benchmark::DoNotOptimize(trades.size() + names.size());
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kSharedFrameBudgetMs);
}
BENCHMARK(BM_JournalCsvExportCopies)->Unit(benchmark::kMillisecond);

} // namespace
