// How fast the backend stand-in starts and answers: the panel census opens every catalogue
// panel against a fresh stand-in, so each start and each answer is paid hundreds of times.
// Answers go over a real loopback socket, as the terminal asks them.
#include "BackendStandin.h"

#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using veltrane::standin::BackendStandin;
using veltrane::standin::StandinOptions;

// One or more paths of each family of answers, the heaviest of each first.
const char* const kAnsweredPaths[] = {
    "/api/chart?symbol=ES&resolution=1m&days=5",
    "/api/chart?symbol=NQ&resolution=1D&days=800",
    "/replay/ticks?symbol=ES&from=1719750000000&to=1719753600000",
    "/api/panels/options-chain?symbol=SPY",
    "/api/gex/public?symbol=ES",
    "/api/panels/board?list=1",
    "/api/panels/batch-quote?symbols=ES,NQ,AAPL,MSFT,NVDA",
    "/api/panels/market-movers",
    "/api/stocks/screener",
    "/api/panels/institutional-holdings?symbol=AAPL",
    "/api/panels/fundamentals?symbol=AAPL",
    "/api/news",
    "/api/panels/econ-calendar",
    "/api/panels/eia-refining-table",
    "/api/panels/crude-production",
    "/api/panels/heavy-truck-sales",
    "/api/panels/fred-rates-table",
    "/api/panels/gie-storage-table",
    "/api/panels/ecb-euro-table",
    "/api/panels/em-macro-table",
    "/api/panels/bls-inflation-table",
    "/api/panels/eur-usd",
    "/api/panels/pin-risk-table?symbol=SPY",
    "/api/panels/stock-screener",
    "/api/panels/going-private",
    "/api/panels/world-map/vessels",
    "/map-data/shipping-lanes.json",
    "/sfx/manifest.json",
};

void BM_StandinStart(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    for (auto _ : state) {
        BackendStandin standin;
        if (!standin.start()) {
            state.SkipWithError(qPrintable(standin.errorString()));
            return;
        }
        benchmark::DoNotOptimize(standin.port());
    }
}
BENCHMARK(BM_StandinStart)->Unit(benchmark::kMillisecond)->UseRealTime();

// One path a run, asked again and again over one connection; the label names the path.
void BM_StandinAnswer(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    static std::unique_ptr<BackendStandin> standin;
    if (!standin) {
        standin = std::make_unique<BackendStandin>();
        if (!standin->start()) {
            state.SkipWithError(qPrintable(standin->errorString()));
            standin.reset();
            return;
        }
    }
    static QNetworkAccessManager network;
    const QLatin1String path(kAnsweredPaths[state.range(0)]);
    const QUrl url(standin->httpUrl().toString() + path);
    double slowestMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QNetworkReply* reply = network.get(QNetworkRequest(url));
        while (!reply->isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        slowestMs = std::max(slowestMs, double(clock.nsecsElapsed()) / 1e6);
        reply->deleteLater();
        if (status != 200) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 answered %2").arg(path).arg(status)));
            return;
        }
    }
    state.counters["slowest_ms"] = slowestMs;
    state.SetLabel(std::string(path.data(), std::size_t(path.size())));
}
BENCHMARK(BM_StandinAnswer)
    ->DenseRange(0, int(std::size(kAnsweredPaths)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
