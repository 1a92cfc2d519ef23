// The footprint window's hot paths: a live print on the GUI thread (target: 1 000 000
// prints/s), installing a finished build on the GUI thread (target: 1 ms) and the engine
// build of a 500-bar history that runs on the build pool (target: 50 ms), and one painted
// frame of 40 bars with live prints, hover readout included.
#include "engine/FootprintV2Workspace.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SnapshotStore.h"
#include "profiles/FootprintV2Window.h"

#include "BenchBudget.h"
#include "BenchClock.h"
#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>

namespace veltrane {
namespace {

using bench::kBenchNowMs;
constexpr int kLevelsPerBar = 16;
constexpr int kPriceVariants = 64;
constexpr double kFootprintPrintsPerSecondBudget = 1'000'000.0;
constexpr double kFootprintInstallBudgetMs = 1.0;
constexpr double kFootprintBuildBudgetMs = 50.0;

// `bars` one-minute bars around 5000 with 16 levels each; `seed` shifts the newest bar so
// two bodies of the same length still differ.
QByteArray historyBody(int bars, int seed = 0)
{
    QJsonArray ohlc;
    for (int i = 0; i < bars; ++i) {
        const double low = 5000.0 + 0.25 * ((i + seed) % 40);
        QJsonArray levels;
        for (int k = 0; k < kLevelsPerBar; ++k)
            levels.append(QJsonObject{{"p", low + 0.25 * k}, {"bv", 10.0 + (i + k) % 9}, {"sv", 7.0 + k % 5},
                                      {"tc", 3 + k % 4}});
        ohlc.append(QJsonObject{{"time", qint64(1'772'000'000 + 60 * i)},
                                {"open", low + 1},
                                {"high", low + 0.25 * (kLevelsPerBar - 1)},
                                {"low", low},
                                {"close", low + 2},
                                {"volume", 400},
                                {"levels", levels}});
    }
    return QJsonDocument(QJsonObject{{"ohlc", ohlc}}).toJson(QJsonDocument::Compact);
}

// A window on ES with a 500-bar workspace installed by its inline build.
std::unique_ptr<FootprintV2Window> makeWindowWithBars()
{
    bench::ensureCoreApp();
    setDepthClockMs(kBenchNowMs);
    SnapshotStore::instance().clear();
    auto window = std::make_unique<FootprintV2Window>();
    window->setPollingEnabled(false);
    SnapshotStore::instance().ingestHistory(QStringLiteral("ES"), QStringLiteral("tpo"), historyBody(500));
    QCoreApplication::processEvents();
    return window;
}

void BM_FootprintIngestTrade(benchmark::State& state)
{
    auto window = makeWindowWithBars();
    if (!window->hasData()) {
        state.SkipWithError("no workspace installed");
        return;
    }
    const QString symbol = QStringLiteral("ES");
    int64_t i = 0;
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        const double price = 5000.0 + 0.25 * double(i % kPriceVariants);
        window->ingestTrade(symbol, price, double(1 + i % 7), (i & 1) == 0);
        ++i;
    }
    clock.stop();
    benchmark::DoNotOptimize(window->liveVolume());
    state.SetItemsProcessed(state.iterations());
    bench::reportRateBudget(state, "budget_prints_per_s", clock.rate(double(state.iterations())),
                            kFootprintPrintsPerSecondBudget);
}
BENCHMARK(BM_FootprintIngestTrade);

// The build itself runs inline (paused); the timed part is the delivery of `built` on the
// GUI thread: the token check, the swap of the workspace and the reset of the live bar.
void BM_FootprintInstallOnGuiThread(benchmark::State& state)
{
    auto window = makeWindowWithBars();
    const QByteArray bodies[2] = {historyBody(500, 1), historyBody(500, 2)};
    int flip = 0;
    bench::BudgetClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        SnapshotStore::instance().ingestHistory(QStringLiteral("ES"), QStringLiteral("tpo"), bodies[flip]);
        flip ^= 1;
        state.ResumeTiming();
        clock.start();
        QCoreApplication::processEvents();
        clock.stop();
    }
    if (window->feedState().installedJson != bodies[flip ^ 1])
        state.SkipWithError("the last build was not installed");
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kFootprintInstallBudgetMs);
    SnapshotStore::instance().clear();
}
// Each round runs a paused 500-bar build first, so the count is fixed.
BENCHMARK(BM_FootprintInstallOnGuiThread)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_FootprintPaintFrame(benchmark::State& state)
{
    auto window = makeWindowWithBars();
    if (!window->hasData()) {
        state.SkipWithError("no workspace installed");
        return;
    }
    for (int i = 0; i < 200; ++i)
        window->ingestTrade(QStringLiteral("ES"), 5000.0 + 0.25 * double(i % kPriceVariants), 2, (i & 1) == 0);
    window->resize(1400, 800);
    window->show();
    QCoreApplication::processEvents();
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 300), QPointF(300, 300), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &move);
    for (auto _ : state)
        window->repaint();
    benchmark::DoNotOptimize(window->imbalanceCount());
}
BENCHMARK(BM_FootprintPaintFrame)->Unit(benchmark::kMillisecond);

void BM_FootprintWorkspaceBuild500Bars(benchmark::State& state)
{
    const QByteArray body = historyBody(500);
    const QString symbol = QStringLiteral("ES");
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        FootprintV2Workspace workspace = FootprintV2Workspace::computeFromJson(symbol, body, 0.25);
        benchmark::DoNotOptimize(workspace.result());
    }
    clock.stop();
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kFootprintBuildBudgetMs);
}
BENCHMARK(BM_FootprintWorkspaceBuild500Bars)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace veltrane
