// The local data server as the rest of the terminal reaches it: the process-wide
// instance, its registry of named feeds and its running state. The loopback listener
// comes with the local feed; until then starting only marks the server running.
// GUI thread only.
#pragma once

#include "localfeed/OrderFlowTracker.h"

#include <QHash>
#include <QJsonValue>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace veltrane {

inline constexpr char kLocalFeedEnabledKey[] = "localfeed/enabled";

// What a feed provider returns.
struct LocalFeedResult {
    bool available = false;
    QString reason;
    QJsonValue data;
    int64_t asOfMs = 0;  // below 1: no as-of time
    int32_t count = -1;  // negative: not given
    QString asOfBasis;
    QStringList excluded;
};

// The server's own "quotes" feed: one row per symbol the order-flow tracker holds.
LocalFeedResult buildQuotesFeed();

class LocalDataServer {
public:
    using Provider = std::function<LocalFeedResult()>;

    struct FeedEntry {
        Provider provider;
        int32_t staleAfterMs = 0;  // 0: no staleness verdict
    };

    static LocalDataServer& instance()
    {
        static LocalDataServer server;
        return server;
    }

    // Empty names or providers are ignored; a name registered again is replaced.
    void registerFeed(const QString& name, Provider provider, int32_t staleAfterMs)
    {
        if (name.isEmpty() || !provider)
            return;
        feeds_.insert(name, FeedEntry{std::move(provider), staleAfterMs < 0 ? 0 : staleAfterMs});
    }
    bool hasFeed(const QString& name) const { return feeds_.contains(name); }
    const FeedEntry* feed(const QString& name) const
    {
        const auto it = feeds_.constFind(name);
        return it == feeds_.constEnd() ? nullptr : &it.value();
    }

    // Starts or stops the server as the settings say; the order-flow tracker collects
    // while the feed or the alert webhook is on.
    void applySettings()
    {
        OrderFlowTracker::instance().syncGate();
        const bool wanted = QSettings().value(QLatin1String(kLocalFeedEnabledKey), false).toBool();
        if (wanted)
            running_ = true;
        else
            stop();
    }
    void stop() { running_ = false; }
    bool isRunning() const { return running_; }

    static constexpr char kQuotesFeedName[] = "quotes";
    static constexpr int32_t kQuotesStaleAfterMs = 15000;

private:
    LocalDataServer() { registerFeed(QLatin1String(kQuotesFeedName), buildQuotesFeed, kQuotesStaleAfterMs); }

    QHash<QString, FeedEntry> feeds_;
    bool running_ = false;
};

} // namespace veltrane
