// The stream thread's per-print work: a trade frame handed to the client's text slot is
// parsed, stamped and pushed into the tick and trade rings (budget >= 200 k frames/s).
#include "marketdata/TickCoalescer.h"
#include "marketdata/TradeBus.h"
#include "marketdata/WsStreamClient.h"

#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QString>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using veltrane::bench::ensureCoreApp;

// Frames as the stream sends them, a few symbols and both sides, prices moving.
QList<QString> tradeFrames()
{
    const char* symbols[] = {"ES", "NQ", "CL", "GC"};
    QList<QString> frames;
    for (int i = 0; i < 64; ++i) {
        const QString symbol = QString::fromLatin1(symbols[i % 4]);
        frames << QStringLiteral(R"({"channel":"trades:%1","data":{"symbol":"%1","price":%2,"size":%3,)"
                                 R"("side":"%4","timestamp":"2026-09-30T18:26:21.%5Z"}})")
                      .arg(symbol)
                      .arg(5000.0 + i * 0.25, 0, 'f', 2)
                      .arg(1 + i % 7)
                      .arg(i % 2 ? QStringLiteral("sell") : QStringLiteral("buy"))
                      .arg(100 + i, 3, 10, QLatin1Char('0'));
    }
    return frames;
}

void BM_StreamTradeFrame(benchmark::State& state)
{
    ensureCoreApp();
    veltrane::TickCoalescer coalescer;
    veltrane::TradeBus bus(60, 131072);
    veltrane::WsStreamClient client(&coalescer);
    client.setTradeBus(&bus);
    const QList<QString> frames = tradeFrames();
    qsizetype next = 0;
    for (auto _ : state) {
        client.onTextMessage(frames[next]);
        next = (next + 1) % frames.size();
        // The GUI thread's drain, kept out of the stream thread's measurement.
        if (bus.pushed() - bus.delivered() >= veltrane::TradeBus::kMaxTradesPerDrain) {
            state.PauseTiming();
            while (bus.delivered() < bus.pushed())
                bus.drain();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StreamTradeFrame);

} // namespace
