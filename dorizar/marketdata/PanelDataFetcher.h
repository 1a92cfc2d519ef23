#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace veltrane {

struct NetworkReplyOutcome;

// GETs one backend path for a data panel with the session token, retries transient
// failures on a fixed schedule, drops answers that a newer fetch superseded, and can
// replay or record answers from a fixture folder (VELTRANE_PANEL_FIXTURES).
class PanelDataFetcher : public QObject {
    Q_OBJECT
public:
    // Runs `action` once after `delayMs`, on the fetcher's thread. Tests replace it to
    // check the retry schedule without waiting it out.
    using RetryScheduler = std::function<void(int delayMs, std::function<void()> action)>;

    // Network managers kept for later fetchers when theirs are deleted; past this many
    // they are let go one at a time.
    static constexpr int kKeptNetworks = 32;

    explicit PanelDataFetcher(QObject* parent = nullptr);
    // Its requests still running end with it; its network manager serves a later fetcher.
    ~PanelDataFetcher() override;

    void fetch(const QString& path, int timeoutMs);
    void sendRequest(const QString& path);

    static QString fixtureFileNameForPath(const QString& path);
    static QString formatAgeShort(qint64 ageMs);

    int lastStatus() const { return lastStatus_; }
    int transferTimeoutMs() const { return timeoutMs; }
    const QByteArray& lastErrorBody() const { return lastErrorBody_; }

    void setRetryScheduler(RetryScheduler scheduler);

    // This fetcher's requests run on the shared network thread from now on: for the large
    // documents a desk asks for at once, whose pieces would each cost the GUI thread a
    // dispatch. Only a fetcher on the application's thread can; the answers, retries and
    // failures are the same, but the request's cookies are not kept.
    void runOnNetworkThread();

signals:
    void fetched(const QByteArray& body);
    void failed(const QString& reason);

private:
    // `body` is what the reply brought, taken as it arrived.
    void onReplyFinished(QNetworkReply* reply, const QByteArray& body);
    void onThreadedReply(quint64 id, const NetworkReplyOutcome& outcome);
    void onOutcome(const NetworkReplyOutcome& outcome);
    void onAboutToQuit();
    void replayFixture(const QString& path);
    void sendOnNetworkThread(const QNetworkRequest& request);
    void abortThreaded();
    void handleFailure(int error, const QString& errorString, const QByteArray& body);
    void handleSuccess(const QByteArray& body);
    void scheduleRetry(int delayMs);
    void failLater(const QString& reason);

    QNetworkAccessManager* network;
    QString path;
    int retries = 0;
    int authRetries = 0;
    int timeoutMs = 9000;
    int lastStatus_ = 0;
    QByteArray lastErrorBody_;
    uint64_t generation = 0;
    RetryScheduler retryScheduler;
    bool onNetworkThread_ = false;
    // The requests running on the network thread, each with the generation it was sent in.
    QList<std::pair<quint64, uint64_t>> threaded_;
};

} // namespace veltrane
