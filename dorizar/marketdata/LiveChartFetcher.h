// Loads chart and profile history from the backend's /api/chart. One request per
// key in flight; the requests run on a "chart-network" thread, and reply bodies go to the
// fetcher's own ChartIngestWorker on a "chart-ingest" thread, which stores them in
// SnapshotStore. Lives on the GUI thread.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>

class QThread;

namespace veltrane {

class ChartIngestWorker;
class NetworkWorker;
struct NetworkReplyOutcome;

class LiveChartFetcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kHistoryTimeoutMs = 9000;
    static constexpr int kPageTimeoutMs = 15000;
    static constexpr int64_t kAuthStaleIntervalMs = 30000;
    static constexpr int kPageBars = 1500;

    static LiveChartFetcher& instance();

    explicit LiveChartFetcher(QObject* parent = nullptr);
    ~LiveChartFetcher() override;

    void fetchHistory(const QString& symbol, const QString& tf);
    void fetchTpo(const QString& symbol);
    void fetchOlderPage(const QString& symbol, const QString& tf, qint64 beforeSec);

    // The session token (read once per request) and the backend base address; by default
    // the signed-in session's token and the configured backend. Tests replace them.
    void setTokenProvider(std::function<QString()> token);
    void setBaseUrlProvider(std::function<QUrl()> baseUrl);
    // The auth-stale throttle reads this clock (ms since the epoch).
    void setClock(std::function<int64_t()> nowMs);

    // The worker that stores reply bodies, on its own thread: benches queue bodies to it.
    ChartIngestWorker* ingestWorker() const { return worker_; }
    // The worker that runs the requests, on its own thread.
    NetworkWorker* networkWorker() const { return network_; }

    // True while the signed-in user should receive real-time data.
    bool expectLive = false;

signals:
    void historyArrived(const QString& symbol);
    void historyFailed(const QString& symbol, const QString& reason);
    void olderHistoryDone(const QString& symbol, const QString& timeframe, int added);
    void authStale();

public slots:
    void onIngestDone(const QString& symbol, const QString& tf, bool ok);
    void onScreened(const QString& symbol, const QString& tf, int outcome);
    void onPageDone(const QString& symbol, const QString& tf, int added);

private:
    struct Request {
        QString symbol; // as passed; the key and the reply carry it upper-cased
        QString tf;
        QList<std::pair<QString, QString>> items; // query items after "symbol", unencoded
        QString expectBarMode = {};
        qint64 pageBeforeSec = 0;
        bool isPage = false;
        int timeoutMs = kHistoryTimeoutMs;
    };

    // What a sent request's answer is for.
    struct Sent {
        QString symbol; // upper-cased
        QString tf;
        QString expectBarMode;
        bool isPage = false;
        qint64 pageBeforeSec = 0;
    };

    // The outcome's body is what the reply brought, taken as it arrived.
    void onReplyFinished(const Sent& request, const NetworkReplyOutcome& outcome);
    bool beginFetch(const QString& symbol, const QString& tf);
    void send(const Request& request);
    void finishWithFailure(const QString& symbol, const QString& tf, bool isPage, const QString& reason);
    void raiseAuthStale();

    QThread* networkThread_ = nullptr;
    NetworkWorker* network_ = nullptr;
    quint64 lastRequestId_ = 0;
    QThread* ingestThread_ = nullptr;
    ChartIngestWorker* worker_ = nullptr;
    QSet<QString> inFlight_;
    int64_t lastAuthStaleMs_ = 0;
    std::function<QString()> token_;
    std::function<QUrl()> baseUrl_;
    std::function<int64_t()> nowMs_;
};

} // namespace veltrane
