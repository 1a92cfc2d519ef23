// Chart history path: trimming and storing a long /api/chart reply off the GUI thread.
#include "marketdata/ChartIngestWorker.h"
#include "marketdata/SnapshotStore.h"

#include "BenchBudget.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QByteArray chartReply(int bars)
{
    QJsonArray ohlc;
    for (int i = 0; i < bars; ++i) {
        const double price = 5000.0 + i * 0.25;
        ohlc.append(QJsonObject{{"time", qint64(1'700'000'000) + i * 300},
                                {"open", price},
                                {"high", price + 1},
                                {"low", price - 1},
                                {"close", price + 0.5},
                                {"volume", 100 + i}});
    }
    return QJsonDocument(QJsonObject{{"symbol", "ES"}, {"ohlc", ohlc}}).toJson(QJsonDocument::Compact);
}

// Budget: under 20 ms for 2000 bars.
constexpr double kIngest2000BarsBudgetMs = 20.0;

void BM_ChartIngestWorkerIngest2000Bars(benchmark::State& state)
{
    // The disk cache goes to a throw-away folder, never the user's own.
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    veltrane::ChartIngestWorker worker;
    const QByteArray body = chartReply(2000);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        worker.ingest("BENCH", "5m", body);
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kIngest2000BarsBudgetMs);
    veltrane::SnapshotStore::instance().clear();
}
BENCHMARK(BM_ChartIngestWorkerIngest2000Bars)->Unit(benchmark::kMillisecond);

// Budget: under 5 ms for 1500 bars.
constexpr double kHistory1500BarsBudgetMs = 5.0;

void BM_SnapshotStoreIngestHistory1500Bars(benchmark::State& state)
{
    veltrane::SnapshotStore& store = veltrane::SnapshotStore::instance();
    const QByteArray body = chartReply(1500);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.ingestHistory("BENCH", "5m", body));
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kHistory1500BarsBudgetMs);
    store.clear();
}
BENCHMARK(BM_SnapshotStoreIngestHistory1500Bars)->Unit(benchmark::kMillisecond);

} // namespace
