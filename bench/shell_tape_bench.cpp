// The Time & Sales dock's share of one trade-bus drain on the GUI thread: a batch of
// 10,000 prints of which one in ten is the tape's symbol (in mixed case), the tape
// already full so every kept print also retires the oldest row. Budget: 1 ms.
#include "marketdata/SymbolBus.h"
#include "marketdata/TradeTick.h"
#include "profiles/TimeSalesWindow.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellFeedHelpers.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include "BenchShell.h"

#include <QList>

#include <benchmark/benchmark.h>

namespace veltrane {
namespace {

constexpr int kPrintsPerBatch = 10000;
// One print in ten is the tape's; the others share the feed.
const char* const kOtherSymbols[] = {"NQ", "ESZ5", "CL", "BTC-PERP", "GC", "NQZ5", "AAPL", "RTY", "YM"};

QList<TradeTick> mixedBatch()
{
    QList<TradeTick> batch;
    batch.reserve(kPrintsPerBatch);
    const QString own[] = {QStringLiteral("ES"), QStringLiteral("es"), QStringLiteral("Es")};
    for (int i = 0; i < kPrintsPerBatch; ++i) {
        const QString symbol = i % 10 == 0 ? own[(i / 10) % 3] : QString::fromLatin1(kOtherSymbols[i % 9]);
        batch.append(TradeTick{symbol, 5000.0 + (i % 17) * 0.25, double(1 + i % 9), i % 2 == 0, 0});
    }
    return batch;
}

// Budget: under 1 ms per batch.
constexpr double kTapeBatchBudgetMs = 1.0;

void BM_TimeSalesHandlerOn10000PrintBatchOneInTenMatching(benchmark::State& state)
{
    bench::ensureCoreApp();
    auto shell = bench::makeBenchShell();
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->createTimeSalesDock();
    TimeSalesWindow* window = shell->marketDockState->timeSalesWindow;
    const QList<TradeTick> batch = mixedBatch();
    // Fill the tape to its cap first: the steady state retires a row per kept print.
    while (window->model()->rowCount() < window->model()->maxRows()) {
        onTimeSalesTrades(shell.get(), batch);
        window->model()->flushPending();
    }

    // Each batch with the flush that would follow it, so the queue never grows.
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        onTimeSalesTrades(shell.get(), batch);
        window->model()->flushPending();
    }
    clock.stop();
    state.SetItemsProcessed(state.iterations() * kPrintsPerBatch);
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kTapeBatchBudgetMs);
}
BENCHMARK(BM_TimeSalesHandlerOn10000PrintBatchOneInTenMatching)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane
