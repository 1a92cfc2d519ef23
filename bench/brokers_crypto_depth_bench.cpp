// One crypto book frame from text to emitted depth: JSON parse, venue handler,
// book update and the 40-a-side emission. Target: >= 20,000 messages/s per core,
// no slower when the book already holds 10,000 levels.
#include "BenchBudget.h"
#include "BenchQtApp.h"

#include "brokers/CryptoDepthSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <memory>

namespace veltrane {
namespace {

constexpr double kCryptoDepthMessagesPerSecondBudget = 20'000.0;

QJsonArray levelPairs(double best, double step, int count, double size)
{
    QJsonArray levels;
    for (int i = 0; i < count; ++i)
        levels.append(QJsonArray{QString::number(best + step * i, 'f', 1), QString::number(size + 0.001 * i, 'f', 3)});
    return levels;
}

QByteArray compact(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// The futures stream's 20-level partial book, as it arrives on the combined stream.
QByteArray binanceSnapshotFrame()
{
    const QJsonObject data{{"e", "depthUpdate"}, {"E", 1700000000123.0}, {"T", 1700000000120.0}, {"s", "BTCUSDT"},
                           {"U", 390497796},     {"u", 390497878},      {"pu", 390497794},
                           {"b", levelPairs(37000.0, -0.1, 20, 1.0)},
                           {"a", levelPairs(37000.1, 0.1, 20, 2.0)}};
    return compact(QJsonObject{{"stream", "btcusdt@depth20@100ms"}, {"data", data}});
}

// 50 changed levels a side around the touch; `size` alternates so the book keeps its size.
QByteArray bybitDeltaFrame(double size)
{
    const QJsonObject data{{"s", "BTCUSDT"},
                           {"b", levelPairs(37000.0, -0.5, 50, size)},
                           {"a", levelPairs(37000.5, 0.5, 50, size)},
                           {"u", 18521289},
                           {"seq", 7961638725.0}};
    return compact(QJsonObject{{"topic", "orderbook.50.BTCUSDT"}, {"type", "delta"}, {"ts", 1672304485098.0},
                               {"data", data}, {"cts", 1672304485096.0}});
}

struct DepthBench {
    DepthBench()
    {
        bench::ensureCoreApp();
        session = std::make_unique<CryptoDepthSession>();
        QObject::connect(session.get(), &CryptoDepthSession::marketDepthReceived, session.get(),
                         [this](const QString&, const QJsonObject& depth) { received += depth.size(); });
    }

    // Resting levels away from the touch, where the deltas never reach.
    void storeLevels(int perSide)
    {
        QList<CryptoLevel> bids;
        QList<CryptoLevel> asks;
        for (int i = 0; i < perSide; ++i) {
            bids.append({36000.0 - 0.25 * i, 1.0});
            asks.append({38000.0 + 0.25 * i, 1.0});
        }
        session->applyLevels(QStringLiteral("BTCUSDT"), bids, asks, true);
    }

    std::unique_ptr<CryptoDepthSession> session;
    qsizetype received = 0;
};

void BM_CryptoDepthBinanceSnapshot20(benchmark::State& state)
{
    DepthBench bench;
    const QByteArray frame = binanceSnapshotFrame();
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        bench.session->handleBinanceMessage(QJsonDocument::fromJson(frame).object());
    clock.stop();
    benchmark::DoNotOptimize(bench.received);
    state.SetItemsProcessed(state.iterations());
    bench::reportRateBudget(state, "budget_messages_per_s", clock.rate(double(state.iterations())),
                            kCryptoDepthMessagesPerSecondBudget);
}
BENCHMARK(BM_CryptoDepthBinanceSnapshot20)->Unit(benchmark::kMicrosecond);

void BM_CryptoDepthBybitDelta50(benchmark::State& state)
{
    DepthBench bench;
    const int stored = static_cast<int>(state.range(0));
    if (stored > 0)
        bench.storeLevels(stored / 2);
    const QByteArray frames[2] = {bybitDeltaFrame(1.0), bybitDeltaFrame(2.0)};
    int next = 0;
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        bench.session->handleBybitMessage(QJsonDocument::fromJson(frames[next]).object());
        next ^= 1;
    }
    clock.stop();
    benchmark::DoNotOptimize(bench.received);
    state.SetItemsProcessed(state.iterations());
    bench::reportRateBudget(state, "budget_messages_per_s", clock.rate(double(state.iterations())),
                            kCryptoDepthMessagesPerSecondBudget);
}
BENCHMARK(BM_CryptoDepthBybitDelta50)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane
