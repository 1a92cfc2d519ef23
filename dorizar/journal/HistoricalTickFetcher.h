// Fetches one window of a symbol's recorded ticks from the backend's replay service.
// Answers arrive as signals on the owner's thread (the reply is taken on the shared network
// thread and read on the pool); at most one request is in flight and a new one cancels it.
#pragma once

#include "marketdata/HistoricalTick.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace veltrane {

class NetworkWorker;
struct NetworkReplyOutcome;

class HistoricalTickFetcher : public QObject {
    Q_OBJECT
public:
    static constexpr char kTicksPath[] = "/replay/ticks";
    static constexpr char kUserAgent[] = "veltrane-dorizar/levelbackfill";
    static constexpr char kInvalidWindow[] = "invalid window";
    static constexpr int kTransferTimeoutMs = 20000;

    explicit HistoricalTickFetcher(QObject* parent = nullptr);
    ~HistoricalTickFetcher() override;

    virtual void fetchWindow(const QString& symbol, qint64 fromMs, qint64 toMs);
    // Drops the reply in flight; no signal follows for it.
    virtual void cancel();

    // The ticks of a replay reply in time order; a reply with "error", or no JSON object,
    // gives none and both flags false.
    // A reply's "t" (seconds, milliseconds or microseconds) in milliseconds; 0, which
    // drops the tick, when no signed 64-bit count can hold it.
    static int64_t replayTimeMs(double t);
    static QList<HistoricalTick> parseTicksJson(const QByteArray& body, bool* truncated = nullptr,
                                                bool* clamped = nullptr);

signals:
    void windowReady(const QString& symbol, qint64 fromMs, qint64 toMs, const QList<veltrane::HistoricalTick>& ticks,
                     bool truncated, bool clamped);
    void windowFailed(const QString& symbol, qint64 fromMs, qint64 toMs, int httpStatus, const QString& reason);

private:
    void sendOnNetworkThread(NetworkWorker& worker, const QNetworkRequest& request);
    void onReplyFinished();
    void onOutcome(const NetworkReplyOutcome& outcome);

    // Off the application's thread only: there the shared network thread takes the requests.
    QNetworkAccessManager* network_ = nullptr;
    QPointer<QNetworkReply> reply_;
    // The request on the network thread, 0 without one.
    quint64 threadedId_ = 0;
    QString symbol_;
    qint64 fromMs_ = 0;
    qint64 toMs_ = 0;
    // Moves with every cancel, so a reply read on the pool after it reports nothing.
    quint64 requestSerial_ = 0;
};

} // namespace veltrane
