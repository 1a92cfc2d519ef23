// Load on the backend stand-in: 20 symbols at 250 prints per second each for 60 s, every
// frame checked as the terminal reads it. Also the load source for the terminal's print path.
#include "BackendStandin.h"

#include "BenchQtApp.h"
#include "BenchStandin.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebSocket>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using veltrane::standin::BackendStandin;
using veltrane::standin::StandinOptions;

constexpr double kPrintsPerSecond = 250.0;
constexpr int kRunMs = 60'000;
const char* const kStandinSymbols[] = {"ES",   "NQ",   "YM",   "RTY",  "GC",   "CL",    "6E",   "6B",
                                       "FDAX", "FESX", "FGBL", "NVDA", "META", "GOOGL", "AMZN", "TSLA",
                                       "SPY",  "QQQ",  "AAPL", "BTC-PERP"};

using veltrane::bench::ensureCoreApp;

struct Tally {
    int64_t trades = 0;
    int64_t books = 0;
    int64_t malformed = 0;
};

bool wellFormedTrade(const QJsonObject& data, const QString& symbol)
{
    const double price = data.value(QStringLiteral("price")).toDouble();
    const QString side = data.value(QStringLiteral("side")).toString();
    return data.value(QStringLiteral("symbol")).toString() == symbol && std::isfinite(price) && price > 0.0 &&
           data.value(QStringLiteral("size")).toDouble() > 0.0 &&
           (side == QLatin1String("buy") || side == QLatin1String("sell")) &&
           data.value(QStringLiteral("timestamp")).toString().endsWith(u'Z');
}

bool wellFormedBook(const QJsonObject& data)
{
    const QJsonArray bids = data.value(QStringLiteral("bids")).toArray();
    const QJsonArray asks = data.value(QStringLiteral("asks")).toArray();
    return !bids.isEmpty() && !asks.isEmpty() && data.value(QStringLiteral("seq")).isDouble() &&
           bids.first().toObject().value(QStringLiteral("price")).toDouble() <
               asks.first().toObject().value(QStringLiteral("price")).toDouble();
}

void check(const QString& text, Tally& tally)
{
    const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString channel = frame.value(QStringLiteral("channel")).toString();
    const QJsonObject data = frame.value(QStringLiteral("data")).toObject();
    if (channel.startsWith(QLatin1String("trades:")) && wellFormedTrade(data, channel.mid(7)))
        ++tally.trades;
    else if (channel.startsWith(QLatin1String("depth:")) && wellFormedBook(data))
        ++tally.books;
    else
        ++tally.malformed;
}

void BM_StandinStreamLoad(benchmark::State& state)
{
    ensureCoreApp();
    StandinOptions options;
    options.printsPerSecond = kPrintsPerSecond;
    for (auto _ : state) {
        BackendStandin standin(options);
        if (!standin.start()) {
            state.SkipWithError(qPrintable(standin.errorString()));
            return;
        }
        Tally tally;
        QWebSocket client;
        QObject::connect(&client, &QWebSocket::textMessageReceived, &client,
                         [&tally](const QString& text) { check(text, tally); });
        QObject::connect(&client, &QWebSocket::connected, &client, [&client] {
            for (const char* symbol : kStandinSymbols) {
                for (const char* kind : {"trades:", "depth:"})
                    veltrane::bench::subscribeTo(client, QLatin1String(kind) + QLatin1String(symbol));
            }
        });
        client.open(QUrl(standin.wsUrl().toString() + QStringLiteral("/ws")));
        QTimer::singleShot(kRunMs, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();

        const double seconds = kRunMs / 1000.0;
        state.counters["prints_per_s"] = double(tally.trades) / seconds;
        state.counters["books_per_s"] = double(tally.books) / seconds;
        state.counters["malformed"] = double(tally.malformed);
        const double expected = kPrintsPerSecond * std::size(kStandinSymbols);
        if (tally.malformed > 0)
            state.SkipWithError("malformed frames");
        else if (double(tally.trades) / seconds < 0.9 * expected)
            state.SkipWithError("the stand-in fell behind its print rate");
    }
}
BENCHMARK(BM_StandinStreamLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
