// The alert webhook: every fired alert becomes one "alert.fired" event, queued and
// POSTed to the user's receiver on this machine (plain http to a loopback literal with
// an explicit port). Best effort: 32 waiting, 2 in flight, 2 s a post, no retries.
// GUI thread only.
#pragma once

#include "alerts/AlertEntry.h"
#include "settings/PreferenceKeys.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace veltrane {

class OrderFlowTracker;


bool webhookEnabled();
QString webhookUrl();
// True when the URL may be used; else false and the refusal in `reason`.
bool validateWebhookUrl(const QString& url, QString* reason = nullptr);
QJsonObject buildAlertFiredPayload(const AlertEntry& alert, double firedPrice, int64_t nowMs,
                                   const OrderFlowTracker* tracker);
// Appends `body` and pushes the oldest out while more than `cap` wait; returns how many went.
int appendCapped(QList<QByteArray>& queue, const QByteArray& body, int cap);

class AlertWebhook : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxQueued = 32;
    static constexpr int kMaxInFlight = 2;
    static constexpr int kPostTimeoutMs = 2000;

    // What the hook sees of each queued fire.
    struct QueuedFire {
        AlertEntry entry;
        double price = 0.0;
        QByteArray body;
    };

    static AlertWebhook& instance();

    void notifyAlertFired(const AlertEntry& alert, double firedPrice);
    void reloadSettings();
    void abortAll();

    const QList<QByteArray>& queue() const { return queue_; }
    int inFlight() const { return int(inFlight_.size()); }
    int64_t sent() const { return sent_; }
    int64_t failed() const { return failed_; }
    int64_t dropped() const { return dropped_; }
    QString lastError() const { return lastError_; }

    // Told of each fire as it is queued; tests watch here.
    void setQueuedHook(std::function<void(const QueuedFire&)> hook) { queuedHook_ = std::move(hook); }

signals:
    void statusChanged();

private:
    AlertWebhook();
    ~AlertWebhook() override;

    void pump();
    void post(const QByteArray& body, const QString& url);
    void onReplyFinished(QNetworkReply* reply);

    std::unique_ptr<QNetworkAccessManager> network_;
    QList<QByteArray> queue_;
    QSet<QNetworkReply*> inFlight_;
    bool drainScheduled_ = false;
    int64_t sent_ = 0;
    int64_t failed_ = 0;
    int64_t dropped_ = 0;
    QString lastError_;
    std::function<void(const QueuedFire&)> queuedHook_;
};

} // namespace veltrane
