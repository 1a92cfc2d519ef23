// The fill quality and held-to-plan boards at their largest: 200 live bracketed ES trades,
// 400 fills, at 1280 x 800. Each answer that arrives rebuilds the board's summary and
// repaints it on the GUI thread, so one answer plus one paint must stay inside a frame
// (16 ms).
#include "journal/JournalAnalyticsView.h"
#include "journal/TradeStore.h"

#include "journal/tests/JournalTestSupport.h"

#include "BenchQtApp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using veltrane::JournalAnalyticsView;
using veltrane::JournalFill;
using veltrane::JournalTrade;
using veltrane::TradeFilter;
using veltrane::TradeStore;

constexpr int64_t kFillBoardsBenchStartMs = 1'790'000'000'000LL;

void fillBoardsBenchStore()
{
    veltrane::bench::ensureCoreApp();
    if (!veltrane::testing_support::journalTestDb().isOpen())
        std::abort();
    TradeStore& store = TradeStore::instance();
    store.clearTradesForTests();
    for (int n = 0; n < 200; ++n) {
        JournalTrade trade;
        trade.id = n + 1;
        trade.account = QStringLiteral("U1234");
        trade.symbol = n % 2 ? QStringLiteral("ES") : QStringLiteral("MES");
        trade.direction = 1;
        trade.multiplier = n % 2 ? 50.0 : 5.0;
        trade.openMs = kFillBoardsBenchStartMs + int64_t(n) * 600'000 + 15'000;
        trade.closeMs = trade.openMs + 120'000;
        JournalFill entry;
        entry.unixMs = trade.openMs;
        entry.price = 5000.25;
        entry.qty = 1;
        JournalFill exit = entry;
        exit.unixMs = trade.closeMs;
        exit.price = 5001.0;
        exit.qty = -1;
        trade.entryFills = {entry};
        trade.exitFills = {exit};
        trade.grossPnl = 0.75 * trade.multiplier;
        trade.netPnl = trade.grossPnl;
        trade.plannedStop = 4998.0;
        trade.plannedTarget = 5004.0;
        store.storeTrade(trade);
    }
}

// A minute of recorded top of book, a sample a second, around `fillMs`.
QByteArray benchTopOfBook(int64_t fillMs)
{
    QJsonArray snapshots;
    for (int s = -3; s <= 61; ++s) {
        const double bid = 5000.0 + (s % 5) * 0.25;
        snapshots.append(QJsonObject{{"t", double(fillMs + s * 1000)},
                                     {"bids", QJsonArray{QJsonObject{{"p", bid}, {"s", 10}}}},
                                     {"asks", QJsonArray{QJsonObject{{"p", bid + 0.25}, {"s", 12}}}}});
    }
    return QJsonDocument(QJsonObject{{"snapshots", snapshots}}).toJson(QJsonDocument::Compact);
}

void BM_FillQualityAnswerAndPaint(benchmark::State& state)
{
    fillBoardsBenchStore();
    JournalAnalyticsView view;
    view.disableFetching();
    view.resize(1280, 800);
    view.setFilter(TradeFilter(), QStringLiteral("All accounts"));
    view.setBoard(5);
    QList<QByteArray> bodies;
    for (const veltrane::BookItem& item : std::as_const(view.bookItems))
        bodies.append(benchTopOfBook(item.fill.unixMs));
    for (int i = 0; i < view.bookItems.size(); ++i)
        view.ingestTopOfBookNow(i, bodies.at(i));
    QPixmap target(view.size());
    int next = 0;
    for (auto _ : state) {
        // An answer for an item of the current generation, as a refetch after a filter change.
        view.bookItems[next].topAnswered = false;
        view.ingestTopOfBookNow(next, bodies.at(next));
        view.render(&target);
        next = (next + 1) % int(view.bookItems.size());
        benchmark::DoNotOptimize(view.bookSummary.graded);
    }
    TradeStore::instance().clearTradesForTests();
}
BENCHMARK(BM_FillQualityAnswerAndPaint)->Unit(benchmark::kMillisecond);

void BM_HeldToPlanAnswerAndPaint(benchmark::State& state)
{
    fillBoardsBenchStore();
    JournalAnalyticsView view;
    view.disableFetching();
    view.resize(1280, 800);
    view.setFilter(TradeFilter(), QStringLiteral("All accounts"));
    view.setBoard(6);
    QList<QByteArray> bodies;
    for (const veltrane::BarItem& item : std::as_const(view.barItems)) {
        QJsonArray ohlc;
        const int64_t minuteS = item.trade.openMs / 60'000 * 60;
        for (int m = 0; m < 360; ++m)
            ohlc.append(QJsonObject{{"time", double(minuteS + m * 60)}, {"open", 5000.0}, {"high", 5001.0},
                                    {"low", 4999.0}, {"close", 5000.5}});
        bodies.append(QJsonDocument(QJsonObject{{"ohlc", ohlc}}).toJson(QJsonDocument::Compact));
    }
    QPixmap target(view.size());
    int next = 0;
    for (auto _ : state) {
        view.barItems[next].answered = false;
        view.ingestBarsNow(next, bodies.at(next));
        view.render(&target);
        next = (next + 1) % int(view.barItems.size());
        benchmark::DoNotOptimize(view.planSummary.replayed);
    }
    TradeStore::instance().clearTradesForTests();
}
BENCHMARK(BM_HeldToPlanAnswerAndPaint)->Unit(benchmark::kMillisecond);

} // namespace
