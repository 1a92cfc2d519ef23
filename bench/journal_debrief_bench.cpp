// The debrief view over a big journal: 20,000 closed trades over 250 days, 40 tags,
// offscreen. Budget: its rebuild (the day's and the month's trades, the day note) and a
// whole paint share the GUI thread's 16 ms.
#include "journal/JournalDebriefView.h"
#include "journal/TradeStore.h"

#include "journal/tests/JournalTestSupport.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <QDateTime>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using veltrane::JournalTrade;
using veltrane::TradeStore;

constexpr int kDebriefBenchTrades = 20'000;
constexpr int kDebriefBenchDays = 250;
// The rebuild and the paint together.
constexpr double kDebriefFrameBudgetMs = 16.0;
// Runs of the other half, timed beside each benchmark's own loop.
constexpr int kDebriefOtherHalfRuns = 5;

// The shown day: the last day of the book, in the middle of its month's trading.
QDate debriefBenchDay()
{
    return QDate(2029, 9, 14);
}

TradeStore& debriefBenchStore()
{
    static TradeStore* store = [] {
        veltrane::bench::ensureCoreApp();
        if (!veltrane::testing_support::journalTestDb().isOpen())
            std::abort();
        TradeStore& s = TradeStore::instance();
        while (s.tags().size() < 40)
            s.createTag(QStringLiteral("Debrief tag %1").arg(s.tags().size()), int(s.tags().size() % 4),
                        int(s.tags().size() % 12), 0);
        return &s;
    }();
    store->clearTradesForTests();
    const QList<veltrane::JournalTag>& tags = store->tags();
    const int perDay = kDebriefBenchTrades / kDebriefBenchDays;
    for (int n = 0; n < kDebriefBenchTrades; ++n) {
        const QDate day = debriefBenchDay().addDays(-(n / perDay));
        JournalTrade t;
        t.id = 9'000'000 + n;
        t.account = QStringLiteral("PAPER");
        t.symbol = n % 3 ? QStringLiteral("ES") : QStringLiteral("NQ");
        t.direction = n % 2 ? 1 : -1;
        t.qtyMax = 1;
        t.openMs = QDateTime(day, QTime(9, 30)).toMSecsSinceEpoch() + int64_t(n % perDay) * 240'000;
        t.closeMs = t.openMs + 60'000 * (1 + n % 40);
        t.entryFills = {{t.openMs, 5000.25, 1, 1.0, {}, 0.0, {}, {}, 1}};
        t.exitFills = {{t.closeMs, 5001.0, -1, 1.0, {}, 0.0, {}, {}, n % 5 ? 1 : 2}};
        t.refreshFeeProvenance();
        t.netPnl = (n % 7) * 12.5 - 30.0;
        t.rMultiple = n % 4 ? (n % 9) * 0.25 - 1.0 : veltrane::kJournalNaN;
        t.tagIds = {tags[n % tags.size()].id, tags[(n + 5) % tags.size()].id};
        store->storeTrade(t);
    }
    return *store;
}

void refreshDebrief(veltrane::JournalDebriefView& view)
{
    view.refreshData();
    benchmark::DoNotOptimize(view.mirror.lines.size());
}

void paintDebriefAfterAChange(veltrane::JournalDebriefView& view, QImage& image)
{
    view.dirty = true;
    view.render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

void BM_JournalDebriefRefresh(benchmark::State& state)
{
    debriefBenchStore();
    veltrane::JournalDebriefView view;
    view.day = debriefBenchDay();
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        refreshDebrief(view);
    clock.stop();
    view.resize(760, 620);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    const double paintMs =
        veltrane::bench::meanMsOf(kDebriefOtherHalfRuns, [&] { paintDebriefAfterAChange(view, image); });
    const double frameMs = clock.meanMs(double(state.iterations())) + paintMs;
    state.counters["refresh_and_paint_ms"] = frameMs;
    veltrane::bench::reportBudgetMs(state, frameMs, kDebriefFrameBudgetMs);
}
BENCHMARK(BM_JournalDebriefRefresh)->Unit(benchmark::kMillisecond);

void BM_JournalDebriefPaintAfterAChange(benchmark::State& state)
{
    debriefBenchStore();
    veltrane::JournalDebriefView view;
    view.day = debriefBenchDay();
    view.resize(760, 620);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        paintDebriefAfterAChange(view, image);
    clock.stop();
    const double refreshMs = veltrane::bench::meanMsOf(kDebriefOtherHalfRuns, [&] { refreshDebrief(view); });
    const double frameMs = clock.meanMs(double(state.iterations())) + refreshMs;
    state.counters["refresh_and_paint_ms"] = frameMs;
    veltrane::bench::reportBudgetMs(state, frameMs, kDebriefFrameBudgetMs);
}
BENCHMARK(BM_JournalDebriefPaintAfterAChange)->Unit(benchmark::kMillisecond);

} // namespace
