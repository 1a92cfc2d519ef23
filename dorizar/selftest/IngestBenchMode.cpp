#include "selftest/IngestBenchMode.h"

#include "marketdata/ChartIngestWorker.h"
#include "marketdata/LiveChartFetcher.h"
#include "marketdata/SnapshotStore.h"
#include "selftest/HarnessSandbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace veltrane {

namespace {

constexpr int kBenchRounds = 8;
constexpr int kTickMs = 16;
constexpr int kRoundMs = 400;
constexpr int kSliceMs = 5;
constexpr int kArrivalWaitMs = 3000;

// Runs the rounds through `ingest` with the 16-ms timer measuring the GUI thread's gaps;
// `offThread` waits for the worker's results after the last round.
IngestBenchResult runIngestBench(const std::function<void()>& ingest, const int& arrived, bool offThread)
{
    IngestBenchResult result;
    QElapsedTimer clock;
    clock.start();
    int64_t lastTickNs = -1;
    QTimer ticker;
    ticker.setInterval(kTickMs);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const int64_t now = clock.nsecsElapsed();
        if (lastTickNs >= 0) {
            const int64_t gap = nanosToMillis(now - lastTickNs);
            result.gapsMs.push_back(gap);
            result.maxGapMs = std::max(result.maxGapMs, gap);
        }
        lastTickNs = now;
    });
    ticker.start();
    for (int round = 0; round < kBenchRounds; ++round) {
        QElapsedTimer roundClock;
        roundClock.start();
        ingest();
        while (roundClock.elapsed() < kRoundMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, kSliceMs);
    }
    if (offThread) {
        QElapsedTimer wait;
        wait.start();
        while (arrived < kBenchRounds && wait.elapsed() < kArrivalWaitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, kSliceMs);
    }
    ticker.stop();
    result.ingested = arrived;
    return result;
}

} // namespace

int64_t nanosToMillis(int64_t nanos)
{
    return nanos / 1000000;
}

QString ingestBenchReport(const char* pathName, int rounds, qint64 bytes, const IngestBenchResult& result)
{
    std::vector<int64_t> sorted = result.gapsMs;
    std::sort(sorted.begin(), sorted.end());
    const int64_t count = int64_t(sorted.size());
    const int64_t p95 = count == 0 ? 0 : sorted[size_t((count * 95 - 95) / 100)];
    return QString::asprintf("VELTRANE_INGEST_BENCH %s: rounds=%d bytes=%lld maxTickGap=%lldms p95TickGap=%lldms "
                             "ingested=%d",
                             pathName, rounds, static_cast<long long>(bytes), static_cast<long long>(result.maxGapMs),
                             static_cast<long long>(p95), result.ingested);
}

void ingestBenchWriteLine(std::FILE* out, const QString& benchFile, const QString& line)
{
    const QByteArray text = line.toLocal8Bit() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), out);
    std::fflush(out);
    QFile file(benchFile);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        file.write(text);
}

int runIngestBenchMode(QApplication* app, const QString& payloadPath)
{
    QFile payloadFile(payloadPath);
    if (payloadPath.isEmpty() || !payloadFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "ingest-bench: cannot open %s\n", payloadPath.toLocal8Bit().constData());
        std::fflush(stderr);
        return 1;
    }
    const QByteArray payload = payloadFile.readAll();
    payloadFile.close();
    // The worker keeps a history cache under the data folder: keep it off the user's.
    enterHarnessSandbox(app, QStringLiteral("ingestbench"));
    const TemporarySettingsSandbox settings;
    const QString benchFile = payloadPath + QStringLiteral(".bench.txt");
    const QString symbol = QStringLiteral("ES");
    const QString kind = QStringLiteral("tpo");

    LiveChartFetcher fetcher;
    int arrived = 0;
    QObject::connect(&fetcher, &LiveChartFetcher::historyArrived, [&arrived](const QString&) { ++arrived; });

    const IngestBenchResult sync = runIngestBench(
        [&] { SnapshotStore::instance().ingestHistory(symbol, kind, payload); }, arrived, false);
    ingestBenchWriteLine(stderr, benchFile, ingestBenchReport("gui-sync", kBenchRounds, payload.size(), sync));

    arrived = 0;
    ChartIngestWorker* worker = fetcher.ingestWorker();
    const IngestBenchResult offThread = runIngestBench(
        [&] {
            QMetaObject::invokeMethod(worker, "ingest", Qt::QueuedConnection, Q_ARG(QString, symbol),
                                      Q_ARG(QString, kind), Q_ARG(QByteArray, payload));
        },
        arrived, true);
    ingestBenchWriteLine(stderr, benchFile, ingestBenchReport("off-thread", kBenchRounds, payload.size(), offThread));

    std::fprintf(stderr, "VELTRANE_INGEST_BENCH: complete -> %s\n", benchFile.toLocal8Bit().constData());
    std::fflush(stderr);
    return 0;
}

} // namespace veltrane
