// The alert webhook as the shell reaches it: the process-wide instance that queues an
// alert.fired post for every fired alert while the webhook is on. Posting to the
// receiver comes with the local feed; until then the queue only holds the fires.
// GUI thread only.
#pragma once

#include "alerts/AlertVocabulary.h"
#include "localfeed/OrderFlowTracker.h"

#include <QList>
#include <QSettings>

#include <cstdint>
#include <functional>

namespace veltrane {

inline constexpr char kWebhookEnabledKey[] = "localfeed/webhook_enabled";

class AlertWebhook {
public:
    struct QueuedFire {
        AlertEntry entry;
        double price = 0.0;
    };

    // The queue holds at most this many fires; the oldest are dropped first.
    static constexpr int kMaxQueued = 32;

    static AlertWebhook& instance()
    {
        static AlertWebhook webhook;
        return webhook;
    }

    static bool enabledInSettings() { return QSettings().value(QLatin1String(kWebhookEnabledKey), false).toBool(); }

    // A webhook switched off forgets what it had queued.
    void reloadSettings()
    {
        OrderFlowTracker::instance().syncGate();
        if (!enabledInSettings())
            queue_.clear();
    }

    void abortAll() { queue_.clear(); }

    void notifyAlertFired(const AlertEntry& entry, double price)
    {
        if (!enabledInSettings())
            return;
        queue_.append(QueuedFire{entry, price});
        while (queue_.size() > kMaxQueued) {
            queue_.removeFirst();
            ++dropped_;
        }
        if (queuedHook_)
            queuedHook_(queue_.last());
    }

    // Told of each fire as it is queued, where the sender will pick it up; tests watch here.
    void setQueuedHook(std::function<void(const QueuedFire&)> hook) { queuedHook_ = std::move(hook); }

    const QList<QueuedFire>& queue() const { return queue_; }
    uint64_t dropped() const { return dropped_; }

private:
    AlertWebhook() = default;

    QList<QueuedFire> queue_;
    uint64_t dropped_ = 0;
    std::function<void(const QueuedFire&)> queuedHook_;
};

} // namespace veltrane
