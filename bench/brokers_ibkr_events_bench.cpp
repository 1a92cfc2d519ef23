// IbkrSession's handling of engine events on the GUI thread: a 20-level depth event
// (target <= 50 us) and an event of another session, which must cost no parse.
#include "BenchQtApp.h"

#include "brokers/IbkrSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace veltrane {
namespace {

QByteArray ibkrDepthPayload(int levels)
{
    QJsonArray bids;
    QJsonArray asks;
    for (int i = 0; i < levels; ++i) {
        bids.append(QJsonObject{{"price", 189.50 - 0.01 * i}, {"size", 100 + i}});
        asks.append(QJsonObject{{"price", 189.51 + 0.01 * i}, {"size", 200 + i}});
    }
    const QJsonObject depth{
        {"symbol", "AAPL"}, {"exchange", "SMART"}, {"bids", bids}, {"asks", asks}, {"cleared", false}};
    return QJsonDocument(depth).toJson(QJsonDocument::Compact);
}

// The application must exist before the session is made.
IbkrSessionConfig benchConfig()
{
    bench::ensureCoreApp();
    return {QString(), QStringLiteral("DU123"), QString()};
}

struct EventBench {
    EventBench() : session(benchConfig(), nullptr)
    {
        QObject::connect(&session, &IbkrSession::marketDepthReceived, &session,
                         [this](const QString&, const QJsonObject& depth) { received += depth.size(); });
    }
    IbkrSession session;
    qsizetype received = 0;
};

void BM_IbkrSessionDepthEvent20Levels(benchmark::State& state)
{
    EventBench bench;
    const QString type = QStringLiteral("ibkr.market_depth");
    const QByteArray payload = ibkrDepthPayload(20);
    for (auto _ : state)
        bench.session.onUnknownEvent(type, payload);
    benchmark::DoNotOptimize(bench.received);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IbkrSessionDepthEvent20Levels)->Unit(benchmark::kMicrosecond);

void BM_IbkrSessionDropsAnotherSessionsEvent(benchmark::State& state)
{
    EventBench bench;
    const QString type = QStringLiteral("tastytrade.option_chain");
    const QByteArray payload = ibkrDepthPayload(20);
    for (auto _ : state)
        bench.session.onUnknownEvent(type, payload);
    if (bench.received != 0)
        state.SkipWithError("another session's event reached the depth signal");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IbkrSessionDropsAnotherSessionsEvent)->Unit(benchmark::kNanosecond);

} // namespace
} // namespace veltrane
