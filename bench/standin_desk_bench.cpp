// The desk's first nine seconds against the backend stand-in: every chart, quote and panel
// the opening desk asks for goes out at once over real loopback sockets while a stream
// client holds the desk's trade channels. Reports how long the answers took and how evenly
// the prints came meanwhile (the longest silence and the biggest burst).
#include "BackendStandin.h"

#include "BenchQtApp.h"
#include "BenchStandin.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QWebSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

using veltrane::standin::BackendStandin;
using veltrane::standin::StandinOptions;

constexpr int kDeskWindowMs = 9'000;
constexpr qint64 kDeskBucketMs = 100;
constexpr double kDeskPrintsPerSecond = 60.0;

// The opening desk's charts and quote tiles.
const char* const kDeskSymbols[] = {"ES",   "NQ",  "YM",    "RTY",  "CL",   "GC",   "NG",   "SI",  "6E",
                                    "ZB",   "ZN",  "AAPL",  "MSFT", "NVDA", "AMZN", "GOOGL", "META", "TSLA",
                                    "SPY",  "QQQ", "BTC-USD"};

// The panels of the opening desk, asked once each.
const char* const kDeskPanels[] = {
    "/replay/ticks?symbol=ES&from=%1&to=%2",
    "/api/panels/options-chain?symbol=SPY",
    "/api/gex/public?symbol=ES",
    "/api/panels/market-movers",
    "/api/stocks/screener",
    "/api/panels/econ-calendar",
    "/api/news",
    "/api/panels/fundamentals?symbol=AAPL",
    "/api/panels/institutional-holdings?symbol=AAPL",
    "/api/panels/board?preset=us-futures",
    "/api/panels/halts",
    "/api/panels/world-map/vessels",
    "/api/panels/stock-screener",
};

QStringList deskPaths(qint64 nowMs)
{
    QStringList paths;
    QStringList symbols;
    for (const char* symbol : kDeskSymbols) {
        const QString name = QLatin1String(symbol);
        symbols.append(name);
        paths.append(QStringLiteral("/api/chart?symbol=%1&resolution=1m&days=5").arg(name));
        paths.append(QStringLiteral("/api/chart?symbol=%1&resolution=1D&days=800").arg(name));
    }
    paths.append(QStringLiteral("/api/panels/batch-quote?symbols=") + symbols.join(u','));
    for (const char* panel : kDeskPanels) {
        QString path = QLatin1String(panel);
        if (path.contains(QLatin1String("%1")))
            path = path.arg(QString::number(nowMs - 3'600'000), QString::number(nowMs));
        paths.append(path);
    }
    return paths;
}

double deskPercentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

void BM_StandinDeskFirstSeconds(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    StandinOptions options;
    options.printsPerSecond = kDeskPrintsPerSecond;
    for (auto _ : state) {
        BackendStandin standin(options);
        if (!standin.start()) {
            state.SkipWithError(qPrintable(standin.errorString()));
            return;
        }
        QElapsedTimer clock;
        std::vector<double> answerMs;
        std::map<qint64, int> printsPerBucket;
        qint64 lastFrameMs = -1;
        qint64 longestSilenceMs = 0;
        int failed = 0;

        QWebSocket stream;
        QObject::connect(&stream, &QWebSocket::textMessageReceived, &stream, [&](const QString& text) {
            if (!text.contains(QLatin1String("\"trades:")))
                return;
            const qint64 at = clock.elapsed();
            if (lastFrameMs >= 0)
                longestSilenceMs = std::max(longestSilenceMs, at - lastFrameMs);
            lastFrameMs = at;
            ++printsPerBucket[at / kDeskBucketMs];
        });
        QNetworkAccessManager network;
        QObject::connect(&stream, &QWebSocket::connected, &stream, [&] {
            for (const char* symbol : kDeskSymbols)
                veltrane::bench::subscribeTo(stream, QStringLiteral("trades:") + QLatin1String(symbol));
            // The desk opens: every answer is asked for at once.
            clock.start();
            for (const QString& path : deskPaths(QDateTime::currentMSecsSinceEpoch())) {
                QNetworkReply* reply = network.get(QNetworkRequest(QUrl(standin.httpUrl().toString() + path)));
                QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
                    answerMs.push_back(double(clock.elapsed()));
                    failed += reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 ? 0 : 1;
                    reply->deleteLater();
                });
            }
        });
        stream.open(QUrl(standin.wsUrl().toString() + QStringLiteral("/ws")));
        QTimer::singleShot(kDeskWindowMs, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();

        const qsizetype asked = deskPaths(0).size();
        int biggestBurst = 0;
        for (const auto& [bucket, prints] : printsPerBucket)
            biggestBurst = std::max(biggestBurst, prints);
        state.counters["answers"] = double(answerMs.size());
        state.counters["unanswered"] = double(asked - qsizetype(answerMs.size()));
        state.counters["failed"] = double(failed);
        state.counters["answer_p50_ms"] = deskPercentile(answerMs, 0.5);
        state.counters["answer_p95_ms"] = deskPercentile(answerMs, 0.95);
        state.counters["answer_max_ms"] = deskPercentile(answerMs, 1.0);
        state.counters["stream_silence_max_ms"] = double(longestSilenceMs);
        state.counters["prints_per_100ms_max"] = double(biggestBurst);
        if (failed > 0)
            state.SkipWithError("an answer of the desk failed");
    }
}
BENCHMARK(BM_StandinDeskFirstSeconds)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
