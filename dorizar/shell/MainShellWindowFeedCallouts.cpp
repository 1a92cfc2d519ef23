// Spoken call-outs of the broker and venue feeds: the first connect, each drop and each
// recovery after a drop.
#include "shell/MainShellWindow.h"

#include "voice/SquawkEngine.h"

namespace veltrane {

namespace {

enum FeedCallState { FeedNone = 0, FeedUp = 1, FeedConnecting = 2, FeedDown = 3 };
enum FeedSpoken { SpokenConnected = 0, SpokenDropped = 1, SpokenReconnected = 2 };

// The state a session's status text names: down, up, connecting, else down.
int classifyFeedStatus(const QString& status)
{
    const QString text = status.toLower();
    const auto has = [&text](const char* word) { return text.contains(QLatin1String(word)); };
    // "disconnected" is down and "connected" up although both contain "connect".
    if (has("offline") || has("disconnect") || has("error"))
        return FeedDown;
    if (has("live") || has("connected"))
        return FeedUp;
    if (has("connect") || has("listen"))
        return FeedConnecting;
    return FeedDown;
}

} // namespace

void MainShellWindow::announceFeedStatus(const QString& key, const QString& spokenName, const QString& status)
{
    FeedCalloutState& feed = feedCallouts[key];
    const int state = classifyFeedStatus(status);
    const int old = feed.lastState;
    feed.lastState = state;
    if (old == FeedNone) {
        feed.isUp = feed.wasEverUp = state == FeedUp;
        return;
    }
    if (state == old)
        return;
    if (state == FeedUp) {
        if (feed.dropAnnounced) {
            SquawkEngine::instance().announceFeedState(spokenName, SpokenReconnected);
        } else if (!feed.isUp && !feed.wasEverUp) {
            SquawkEngine::instance().announceFeedState(spokenName, SpokenConnected);
            feed.wasEverUp = true;
        }
        feed.dropAnnounced = false;
        feed.isUp = true;
    } else if (state == FeedDown && feed.isUp) {
        SquawkEngine::instance().announceFeedState(spokenName, SpokenDropped);
        feed.isUp = false;
        feed.dropAnnounced = true;
    }
}

} // namespace veltrane
