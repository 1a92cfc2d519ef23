// The one-second risk tick on the GUI thread: the open P&L of the daily-loss check and
// the ladders' session figures, with 50 symbols held (budget 0.5 ms for both).
#include "dom/DomV2Window.h"
#include "journal/TradeStore.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellOrderHelpers.h"
#include "shell/ShellTradeDockState.h"
#include "zorevav/PositionsModel.h"
#include "zorevav/PositionsWindow.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include "BenchShell.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace veltrane {
namespace {

constexpr int kRiskSymbols = 50;
constexpr int kLadders = 4;
constexpr double kRiskTickBudgetMs = 0.5;

QString symbolOf(int i)
{
    return QStringLiteral("SYM%1").arg(i);
}

// Half the symbols as paper rows of the positions table, half in the live fill book, each
// with a last print and a few closed paper trips in the journal.
std::unique_ptr<MainShellWindow> heldShell()
{
    bench::ensureCoreApp();
    auto shell = bench::makeBenchShell();
    shell->orderState->inBackgroundProbe = [] { return false; };
    shell->tradeDockState->positionsWindow = new PositionsWindow(nullptr, shell.get());
    PositionsModel* model = shell->tradeDockState->positionsWindow->model();
    TradeStore::instance().clearTradesForTests();
    for (int i = 0; i < kRiskSymbols; ++i) {
        const QString symbol = symbolOf(i);
        if (i % 2 == 0) {
            model->applyFill(symbol, QStringLiteral("BUY"), 1 + i % 3, 100.0 + i, 1.0);
            model->markRow(model->rowForSymbol(symbol), 101.0 + i);
        } else {
            shell->liveFillBook.insert(symbol, LiveBookEntry{-(1 + i % 3), 100.0 + i});
        }
        noteLastTradePrice(shell.get(), symbol, 100.5 + i);
        for (int trip = 0; trip < 4; ++trip) {
            shell->showFillToast(symbol, true, 1, 100.0, 0, QString(), 0, QStringLiteral("PAPER"), false);
            shell->showFillToast(symbol, false, 1, 100.5, 0, QString(), 0, QStringLiteral("PAPER"), false);
        }
    }
    shell->tradeDockState->domV2Window = new DomV2Window(nullptr, shell.get());
    shell->tradeDockState->domV2Window->setSymbol(symbolOf(0));
    for (int i = 1; i < kLadders; ++i) {
        auto* ladder = new DomV2Window(nullptr, shell.get());
        ladder->setSymbol(symbolOf(i));
        MainShellWindow::ExtraPanel entry;
        entry.window = ladder;
        entry.kind = QStringLiteral("domV2");
        shell->extraPanels.append(entry);
    }
    return shell;
}

void BM_RiskTickOpenPnlAndLadderStats(benchmark::State& state)
{
    const std::unique_ptr<MainShellWindow> shell = heldShell();
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        benchmark::DoNotOptimize(shell->aggregateOpenPnl());
        shell->pushDomSessionStats();
    }
    clock.stop();
    TradeStore::instance().clearTradesForTests();
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kRiskTickBudgetMs);
}
BENCHMARK(BM_RiskTickOpenPnlAndLadderStats)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane
