// The MetaTrader bridge's read path over a real loopback socket: a live EA writes a batch
// of depth lines (10 levels a side) and the session turns each into a depth signal.
// Target: at least 20k lines/s, with the rate the same at every batch size (linear).
#include "brokers/MtBridgeSession.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

namespace veltrane {
namespace {

QByteArray depthLine(int i)
{
    QJsonArray bids;
    QJsonArray asks;
    for (int level = 0; level < 10; ++level) {
        bids.append(QJsonObject{{"price", 1.08433 - level * 0.00001 - (i % 7) * 0.00001}, {"size", 10 + level}});
        asks.append(QJsonObject{{"price", 1.08436 + level * 0.00001 + (i % 5) * 0.00001}, {"size", 12 + level}});
    }
    const QJsonObject message{{"t", "depth"}, {"sym", "EURUSD"}, {"timestamp", 1700000000000LL + i},
                              {"bids", bids}, {"asks", asks}};
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

constexpr double kMtBridgeLinesPerSecondBudget = 20'000.0;

void BM_MtBridgeDepthLines(benchmark::State& state)
{
    bench::ensureCoreApp();
    const int lines = int(state.range(0));
    QByteArray batch;
    for (int i = 0; i < lines; ++i)
        batch += depthLine(i);

    MtBridgeSession session;
    session.listen(0, QStringLiteral("bench-token"), {QStringLiteral("EURUSD")});
    qint64 received = 0;
    QObject::connect(&session, &MtBridgeSession::marketDepthReceived, &session, [&] { ++received; });

    QTcpSocket ea;
    QByteArray fromSession;
    QObject::connect(&ea, &QTcpSocket::readyRead, [&] { fromSession += ea.readAll(); });
    ea.connectToHost(QHostAddress::LocalHost, session.serverPort());
    if (!ea.waitForConnected(2000)) {
        state.SkipWithError("EA stand-in could not connect");
        return;
    }
    ea.write(R"({"mt":5,"proto":1,"t":"hello","token":"bench-token"})"
             "\n");
    while (fromSession.count('\n') < 2)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        const qint64 target = received + lines;
        ea.write(batch);
        while (received < target)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    clock.stop();
    state.SetItemsProcessed(state.iterations() * lines);
    state.SetBytesProcessed(state.iterations() * batch.size());
    bench::reportRateBudget(state, "budget_lines_per_s", clock.rate(double(state.iterations() * lines)),
                            kMtBridgeLinesPerSecondBudget);
}
BENCHMARK(BM_MtBridgeDepthLines)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace veltrane
