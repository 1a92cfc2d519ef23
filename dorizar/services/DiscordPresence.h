// The chat-presence client as the shell reaches it. The local pipe client comes later;
// until then the presence never connects, keeps what it would show and can be shut down.
// GUI thread only.
#pragma once

#include <QString>

namespace veltrane {

class DiscordPresence {
public:
    static DiscordPresence& instance()
    {
        static DiscordPresence presence;
        return presence;
    }

    void setActiveSymbol(const QString& symbol) { activeSymbol_ = symbol; }
    const QString& activeSymbol() const { return activeSymbol_; }

    // The focused panel's title; an update is asked for only when its kind changed.
    void setActivePanel(const QString& panelTitle)
    {
        const int kind = panelKind(panelTitle);
        if (kind == kind_)
            return;
        kind_ = kind;
        requestActivityUpdate();
    }
    int kind() const { return kind_; }

    // The activity kind of a panel title ("DOM · ESZ5" is "DOM"): 1 charting, 2 the book,
    // 3 the tape, 4 volume profile, 5 options, 6 research; 0 for an empty or unlisted title.
    static int panelKind(const QString& panelTitle);

    // Nothing is sent while the presence is not connected, which it never is yet.
    void requestActivityUpdate()
    {
        ++activityUpdateRequests_;
        if (!connected_)
            return;
    }
    int activityUpdateRequests() const { return activityUpdateRequests_; }

    // Nothing to connect to yet, so the presence stays off whatever the settings say.
    void applySettings() { connected_ = false; }
    bool isConnected() const { return connected_; }

    void shutdown()
    {
        shuttingDown_ = true;
        connected_ = false;
    }
    bool isShuttingDown() const { return shuttingDown_; }

private:
    DiscordPresence() = default;

    QString activeSymbol_;
    int kind_ = 0;
    int activityUpdateRequests_ = 0;
    bool connected_ = false;
    bool shuttingDown_ = false;
};

} // namespace veltrane
