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
    bool connected_ = false;
    bool shuttingDown_ = false;
};

} // namespace veltrane
