// The Time & Sales window on the GUI thread, with its table and minimum-size filter attached:
// a 2,000-print batch of its own symbol plus the flush that shows it in a full 1,000-row tape
// (budget 2 ms); sustained live intake in trade-bus sized batches (budget 50,000 prints/s);
// loading a cached tape of 1,000 prints through the engine (budget 5 ms).
#include "engine/TimeSalesV2Workspace.h"
#include "marketdata/TradeTick.h"
#include "profiles/TimeSalesWindow.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <benchmark/benchmark.h>

#include <memory>

namespace veltrane {
namespace {

constexpr int kTapeRows = 1000;
constexpr int kMinSize = 5;
constexpr double kTapeBatchOf2000BudgetMs = 2.0;
constexpr double kTapeIntakePrintsPerSecondBudget = 50'000.0;
constexpr double kTapeEngineLoadBudgetMs = 5.0;

// Sizes 1..40, so the filter hides some prints and keeps others.
QList<TradeTick> ownBatch(int count)
{
    QList<TradeTick> batch;
    batch.reserve(count);
    const QString own = QStringLiteral("ES");
    for (int i = 0; i < count; ++i)
        batch.append(TradeTick{own, 5000.0 + (i % 17) * 0.25, double(1 + i % 40), i % 2 == 0, 0});
    return batch;
}

// A shown window whose tape is already full, filter on.
std::unique_ptr<TimeSalesWindow> fullWindow()
{
    bench::ensureCoreApp();
    auto window = std::make_unique<TimeSalesWindow>();
    window->resize(480, 600);
    window->show();
    window->setMinSize(kMinSize);
    window->ingestTrades(ownBatch(kTapeRows));
    window->model()->flushPending();
    QCoreApplication::processEvents();
    return window;
}

// The wall time of the batches, each with its flush.
bench::BudgetClock runBatches(benchmark::State& state, int batchSize)
{
    const auto window = fullWindow();
    const QList<TradeTick> batch = ownBatch(batchSize);
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        window->ingestTrades(batch);
        window->model()->flushPending();
    }
    clock.stop();
    if (window->model()->rowCount() != kTapeRows)
        state.SkipWithError("the tape did not stay at its cap");
    state.SetItemsProcessed(state.iterations() * batchSize);
    return clock;
}

void BM_TapeBatchOf2000AndFlushBehindTheFilter(benchmark::State& state)
{
    const bench::BudgetClock clock = runBatches(state, 2000);
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kTapeBatchOf2000BudgetMs);
}
BENCHMARK(BM_TapeBatchOf2000AndFlushBehindTheFilter)->Unit(benchmark::kMicrosecond);

// Sustained intake: the trade bus hands over small batches, each followed by a flush.
void BM_TapeSustainedIntake(benchmark::State& state)
{
    const bench::BudgetClock clock = runBatches(state, static_cast<int>(state.range(0)));
    bench::reportRateBudget(state, "budget_prints_per_s", clock.rate(double(state.iterations() * state.range(0))),
                            kTapeIntakePrintsPerSecondBudget);
}
BENCHMARK(BM_TapeSustainedIntake)->Arg(50)->Arg(250)->Unit(benchmark::kMicrosecond);

QByteArray cachedTape(int count)
{
    QJsonArray prints;
    for (int i = 0; i < count; ++i)
        prints.append(QJsonObject{{"ts", qint64(1'772'721'000'000) + 10 * i},
                                  {"p", 5000.0 + (i % 17) * 0.25},
                                  {"s", 1 + i % 40},
                                  {"side", i % 3 == 0 ? "S" : "B"}});
    return QJsonDocument(QJsonObject{{"symbol", "ES"}, {"prints", prints}}).toJson(QJsonDocument::Compact);
}

void BM_TapeEngineLoadOf1000Prints(benchmark::State& state)
{
    const auto window = fullWindow();
    const QByteArray body = cachedTape(kTapeRows);
    const QString symbol = QStringLiteral("ES");
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        const TimeSalesV2Workspace workspace = TimeSalesV2Workspace::computeFromJson(symbol, body);
        window->model()->setWorkspace(*workspace.result());
    }
    clock.stop();
    if (window->model()->rowCount() != kTapeRows)
        state.SkipWithError("the tape was not loaded");
    state.SetItemsProcessed(state.iterations() * kTapeRows);
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kTapeEngineLoadBudgetMs);
}
BENCHMARK(BM_TapeEngineLoadOf1000Prints)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane
