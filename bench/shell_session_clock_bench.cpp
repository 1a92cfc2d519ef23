// One tick of the status strip's session clock with a long journal: 20,000 closed trades,
// the last few of them today (budget 2 ms).
#include "charts/ChartCanvasV3.h"
#include "journal/TradeStore.h"
#include "shell/MainShellWindow.h"
#include "shell/PositionBook.h"
#include "shell/ShellStatusStripState.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include "BenchShell.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QFrame>
#include <QTimeZone>

#include <memory>

namespace veltrane {
namespace {

constexpr int kClosedTrades = 20000;
constexpr int kTodaysTrades = 40;
constexpr double kSessionClockTickBudgetMs = 2.0;

void BM_SessionClockTickWithALongJournal(benchmark::State& state)
{
    bench::ensureCoreApp();
    const std::unique_ptr<MainShellWindow> shell = bench::makeBenchShell();
    if (!shell->stripState->feedChip)
        shell->buildStatusStrip();
    shell->stripState->sessionClockTimer->stop();
    // A futures chart on a Friday evening: the countdown runs to Sunday's reopen.
    shell->onAddChartCanvasV3Panel();
    if (shell->chartCanvas)
        shell->chartCanvas->setSymbol(QStringLiteral("ES"));
    const int64_t nowMs =
        QDateTime(QDate(2024, 3, 8), QTime(17, 30), QTimeZone("America/New_York")).toMSecsSinceEpoch();
    shell->stripState->livenessClock = [nowMs] { return nowMs; };

    TradeStore& store = TradeStore::instance();
    store.clearTradesForTests();
    const int64_t dayStart = tradeDayStartMs(nowMs);
    for (int i = 0; i < kClosedTrades; ++i) {
        JournalTrade trade;
        trade.id = i + 1;
        trade.account = i % 5 == 0 ? QStringLiteral("SIM") : QStringLiteral("PAPER");
        trade.symbol = QStringLiteral("ES");
        trade.direction = 1;
        const bool today = i >= kClosedTrades - kTodaysTrades;
        trade.closeMs = today ? dayStart + 60000LL * (i - (kClosedTrades - kTodaysTrades) + 1)
                              : dayStart - 60000LL * (kClosedTrades - i);
        trade.openMs = trade.closeMs - 30000;
        trade.netPnl = (i % 3 == 0 ? -1 : 1) * 12.5 * (i % 7);
        store.storeTrade(trade);
    }
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        shell->tickSessionClock();
    clock.stop();
    store.clearTradesForTests();
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kSessionClockTickBudgetMs);
}
BENCHMARK(BM_SessionClockTickWithALongJournal)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane
