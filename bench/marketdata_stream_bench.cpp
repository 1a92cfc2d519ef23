// A trade print from the stream socket's bytes to the trade bus's consumers, on one core:
// the frame's UTF-8 decoded as the socket hands it over, parsed, stamped and pushed into the
// tick and trade rings, drained into batches and delivered to a consumer by queued call, as
// the terminal's consumers take them (budget >= 500 k prints/s).
#include "marketdata/TickCoalescer.h"
#include "marketdata/TradeBus.h"
#include "marketdata/WsStreamClient.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace {

using veltrane::bench::ensureCoreApp;

// Frames as the stream sends them, a few symbols and both sides, prices moving, in the
// bytes the socket carries.
QList<QByteArray> tradeFrames()
{
    const char* symbols[] = {"ES", "NQ", "CL", "GC"};
    QList<QByteArray> frames;
    for (int i = 0; i < 64; ++i) {
        const QString symbol = QString::fromLatin1(symbols[i % 4]);
        const QString side = i % 2 ? QStringLiteral("sell") : QStringLiteral("buy");
        const QString frame = QStringLiteral(R"({"channel":"trades:%1","data":{"symbol":"%1","price":%2,"size":%3,)"
                                             R"("side":"%4","timestamp":"2026-09-30T18:26:21.%5Z"}})")
                                  .arg(symbol, QString::number(5000.0 + i * 0.25, 'f', 2), QString::number(1 + i % 7),
                                       side, QStringLiteral("%1").arg(100 + i, 3, 10, QLatin1Char('0')));
        frames << frame.toUtf8();
    }
    return frames;
}

// Takes each batch in a queued call, as the terminal's consumers of prints do.
class PrintCounter : public QObject {
public:
    void onTrades(const QList<veltrane::TradeTick>& batch)
    {
        prints += batch.size();
        for (const veltrane::TradeTick& tick : batch)
            volume += tick.size;
    }
    int64_t prints = 0;
    double volume = 0.0;
};

constexpr double kPrintsPerSecondBudget = 500'000.0;
constexpr int kPrintsPerRound = 4096;

void BM_StreamPrintsToConsumers(benchmark::State& state)
{
    ensureCoreApp();
    veltrane::TickCoalescer coalescer;
    veltrane::TradeBus bus(60, 131072);
    veltrane::WsStreamClient client(&coalescer);
    client.setTradeBus(&bus);
    PrintCounter consumer;
    QObject::connect(&bus, &veltrane::TradeBus::tradesReceived, &consumer, &PrintCounter::onTrades,
                     Qt::QueuedConnection);
    const QList<QByteArray> frames = tradeFrames();
    const int64_t pushedBefore = int64_t(bus.pushed());
    qsizetype next = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < kPrintsPerRound; ++i) {
            const QByteArray& bytes = frames[next];
            client.onTextMessage(QString::fromUtf8(bytes));
            next = (next + 1) % frames.size();
        }
        while (bus.delivered() < bus.pushed())
            bus.drain();
        QCoreApplication::sendPostedEvents(&consumer);
    }
    const auto end = std::chrono::steady_clock::now();
    const int64_t pushed = int64_t(bus.pushed()) - pushedBefore;
    if (pushed != int64_t(state.iterations()) * kPrintsPerRound || consumer.prints != pushed)
        state.SkipWithError("a print did not reach the consumer");
    benchmark::DoNotOptimize(consumer.volume);
    state.SetItemsProcessed(consumer.prints);
    state.counters["prints_per_s"] = benchmark::Counter(double(consumer.prints), benchmark::Counter::kIsRate);
    const double rate = double(consumer.prints) / std::chrono::duration<double>(end - start).count();
    veltrane::bench::reportRateBudget(state, "budget_prints_per_s", rate, kPrintsPerSecondBudget);
}
BENCHMARK(BM_StreamPrintsToConsumers)->Unit(benchmark::kMicrosecond);

} // namespace
