// Keeps the engine's bars registry supplied with daily bars of the watched symbols:
// once a minute one batch-quote request for all of them and one 800-day history
// request per symbol, at most four at a time. History replaces a symbol's series; a
// quote only seeds a series that holds fewer than three bars. A symbol whose history
// fails three times in a row rests for five minutes. GUI thread only.
#pragma once

#include <veltrane/bars.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QJsonObject;
class QNetworkAccessManager;
class QNetworkRequest;
class QTimer;
class QUrlQuery;

namespace veltrane {

class EngineHandle;

class BarFeed : public QObject {
    Q_OBJECT

public:
    static constexpr int kRefreshIntervalMs = 60'000;
    static constexpr int kRequestTimeoutMs = 9'000;
    static constexpr int kMaxInFlight = 4;
    static constexpr int kFailuresBeforeCoolDown = 3;
    static constexpr int64_t kCoolDownMs = 300'000;
    static constexpr int kFirstRetryDelayMs = 5'000;

    // Runs `action` once after `delayMs` on the feed's thread, and never after the feed
    // is gone. Tests replace it to drive retries without waiting them out.
    using RetryScheduler = std::function<void(int delayMs, std::function<void()> action)>;

    // The symbols the shell watches from the start.
    static QStringList defaultSymbols();

    // `engine` is not owned; without one the feed requests nothing.
    explicit BarFeed(const EngineHandle* engine, QObject* parent = nullptr);

    // Appends to the watched list and drops duplicates; requests nothing.
    void addSymbols(const QStringList& symbols);
    // Starts the minute cycle and runs its first round; does nothing while nothing is watched.
    void start();
    // Watches the symbol and requests its history at once (no batch quote).
    void watchSymbol(const QString& symbol);
    // The watched symbols in the order they were first watched.
    const QStringList& watchedSymbols() const { return watched_; }
    void fetchBars(const QString& symbol);
    void drainQueue();
    void fetchBatchQuotes();

    // The session token (read per request), the backend base address and the wall clock
    // (ms since the epoch); by default the signed-in session's token, the configured
    // backend and the system clock. Tests replace them.
    void setTokenProvider(std::function<QString()> token);
    void setBaseUrlProvider(std::function<QString()> baseUrl);
    void setClock(std::function<int64_t()> nowMs);
    void setRetryScheduler(RetryScheduler scheduler);

signals:
    void barsIngested(const QString& symbol, int count);
    // The symbol failed three times in a row and rests for five minutes.
    void fetchFailed(const QString& symbol, const QString& reason);

public slots:
    void refreshTick();
    void onReplyFinished();
    void onBatchReply();

private:
    bool acceptsSymbol(const QString& symbol) const;
    QNetworkRequest backendRequest(const QString& path, const QUrlQuery& query) const;
    void sendHistoryRequest(const QString& symbol);
    void ingestQuote(const QJsonObject& quote, int64_t nowSeconds);
    bool seriesFilled(uint64_t seriesId) const;
    void recordFailure(const QString& symbol, const QString& reason);
    // The bars of a history reply, read off the GUI thread.
    void onHistoryRead(const QString& symbol, const QByteArray& body, bool isObject,
                       const std::vector<EngineBar>& bars);

    const EngineHandle* engine_ = nullptr;
    QNetworkAccessManager* network_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QStringList watched_;
    QList<QString> queue_;
    QSet<QString> inFlight_;
    QHash<QString, int32_t> failures_;
    QHash<QString, int64_t> coolUntilMs_;
    QHash<QString, QByteArray> lastBody_;
    std::function<QString()> token_;
    std::function<QString()> baseUrl_;
    std::function<int64_t()> nowMs_;
    RetryScheduler retryScheduler_;
};

} // namespace veltrane
