// The journal's analytics pane over 5,000 closed trades and 40 tags at 1280 x 800: the
// statistics rebuild at the first paint after a filter change (measured on the exit
// board, whose paint is light, so the rebuild is what counts), the overview painted from
// warm caches, and the GUI thread's part of opening the levels board over 200 touched
// levels on journal.db, whose reads run on a worker. Budgets: rebuild 15 ms or less, warm
// overview paint 8 ms or less, opening the levels board 5 ms (its statistics of the
// trades rebuilt with it).
#include "journal/JournalAnalyticsView.h"
#include "journal/LevelsStore.h"
#include "journal/TradeStore.h"

#include "journal/tests/JournalTestSupport.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using veltrane::JournalAnalyticsView;
using veltrane::JournalTrade;
using veltrane::TradeFilter;
using veltrane::TradeStore;

constexpr double kAnalyticsRebuildBudgetMs = 15.0;
constexpr double kAnalyticsWarmPaintBudgetMs = 8.0;
constexpr double kAnalyticsLevelsOpenBudgetMs = 5.0;

// The shared benchmark journal holding the analytics book: 5,000 closed trades, each
// with one or two of 40 tags (every fifth tag a Mistake).
TradeStore& analyticsBenchStore()
{
    veltrane::bench::ensureCoreApp();
    if (!veltrane::testing_support::journalTestDb().isOpen())
        std::abort();
    TradeStore& store = TradeStore::instance();
    static QList<int32_t> tagIds = [&store] {
        QList<int32_t> ids;
        for (int i = 0; i < 40; ++i)
            ids.append(store.createTag(QStringLiteral("Bench tag %1").arg(i), i % 5 == 0 ? 1 : 0, i % 12, 0));
        return ids;
    }();
    store.clearTradesForTests();
    for (int n = 0; n < 5'000; ++n) {
        JournalTrade trade;
        trade.id = n + 1;
        trade.account = QStringLiteral("PAPER");
        trade.symbol = n % 3 ? QStringLiteral("ES") : QStringLiteral("NQ");
        trade.direction = n % 2 ? 1 : -1;
        trade.openMs = 1'700'000'000'000LL + int64_t(n) * 600'000;
        trade.closeMs = trade.openMs + 120'000;
        trade.netPnl = double((n * 37) % 400) - 180.0;
        trade.grossPnl = trade.netPnl + 4.0;
        trade.rMultiple = trade.netPnl / 100.0;
        trade.tagIds = {tagIds[n % 40]};
        if (n % 7 == 0)
            trade.tagIds.append(tagIds[(n / 7) % 40]);
        store.storeTrade(trade);
    }
    return store;
}

void BM_JournalAnalyticsRefresh(benchmark::State& state)
{
    analyticsBenchStore();
    JournalAnalyticsView view;
    view.resize(1280, 800);
    view.setBoard(3);
    QPixmap target(view.size());
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        view.setFilter(TradeFilter(), QStringLiteral("All accounts"));
        view.render(&target);
        benchmark::DoNotOptimize(view.equity.equity.size());
    }
    clock.stop();
    TradeStore::instance().clearTradesForTests();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kAnalyticsRebuildBudgetMs);
}
BENCHMARK(BM_JournalAnalyticsRefresh)->Unit(benchmark::kMillisecond);

void BM_JournalAnalyticsOverviewWarmPaint(benchmark::State& state)
{
    analyticsBenchStore();
    JournalAnalyticsView view;
    view.resize(1280, 800);
    QPixmap target(view.size());
    view.render(&target);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        view.render(&target);
        benchmark::DoNotOptimize(view.hits.size());
    }
    clock.stop();
    TradeStore::instance().clearTradesForTests();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kAnalyticsWarmPaintBudgetMs);
}
BENCHMARK(BM_JournalAnalyticsOverviewWarmPaint)->Unit(benchmark::kMillisecond);

// 10 symbols with 20 levels each, every level touched 10 times.
void analyticsBenchLevels()
{
    veltrane::LevelsStore& levels = veltrane::LevelsStore::instance();
    levels.clearAll();
    const char* const symbols[] = {"ES", "NQ", "CL", "GC", "RTY", "YM", "ZB", "6E", "SI", "HG"};
    for (const char* symbol : symbols) {
        for (int n = 0; n < 20; ++n) {
            veltrane::LevelObject level;
            level.symbol = QString::fromLatin1(symbol);
            level.kind = n % 3;
            level.price1 = 4000.0 + n * 5.0;
            level.price2 = level.kind == veltrane::LevelObject::kZone ? level.price1 + 2.0 : 0.0;
            const int64_t id = levels.upsert(level);
            QList<veltrane::LevelTouchRow> touches;
            for (int t = 0; t < 10; ++t) {
                veltrane::LevelTouchRow touch;
                touch.tsMs = 1'700'000'000'000LL + int64_t(t) * 3'600'000;
                touch.kind = 1 + t % 3;
                touch.price = level.price1;
                touch.reactionTicks = t % 6;
                touches.append(touch);
            }
            levels.recordTouchesBulk(id, level.symbol, touches);
        }
    }
}

void BM_JournalAnalyticsLevelsRefresh(benchmark::State& state)
{
    analyticsBenchStore();
    analyticsBenchLevels();
    JournalAnalyticsView view;
    view.resize(1280, 800);
    QPixmap target(view.size());
    veltrane::bench::BudgetClock clock;
    for (auto _ : state) {
        clock.start();
        view.setBoard(0);
        view.setBoard(2);
        view.render(&target);
        clock.stop();
        // The worker's answer is not the GUI thread's time.
        state.PauseTiming();
        while (view.levelsPending)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();
        benchmark::DoNotOptimize(view.levelTradeStats.count);
    }
    veltrane::LevelsStore::instance().clearAll();
    TradeStore::instance().clearTradesForTests();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kAnalyticsLevelsOpenBudgetMs);
}
BENCHMARK(BM_JournalAnalyticsLevelsRefresh)->Unit(benchmark::kMillisecond);

} // namespace
