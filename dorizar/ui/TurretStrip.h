#pragma once

// Four channel lamps of the status bar (SHIP, ALERTS, BRIEF, ECON). A lamp reports only
// once a live source is wired to it; pressing a channel asks for its panel.
// GUI thread only.

#include <QString>
#include <QWidget>

#include <array>

namespace veltrane {

class TurretStrip : public QWidget {
    Q_OBJECT
public:
    enum Channel { Ship = 0, Alerts = 1, Brief = 2, Econ = 3 };

    explicit TurretStrip(QWidget* parent = nullptr);

    // "SHIP", "ALERTS", "BRIEF", "ECON"; empty for any other index.
    static QString channelName(int channel);

    // Ignored for an unknown or unwired channel; the level is clamped to 0..1.
    void setChannel(int channel, const QString& detail, double level);
    void wireChannel(Channel channel, const QString& litBy);
    // Only while the channel is not wired: it reports once its panel is open.
    void markChannelAwaitingPanel(Channel channel, const QString& litBy);

    bool isWired(Channel channel) const { return channels_[channel].wired; }
    bool awaitsPanel(Channel channel) const { return channels_[channel].awaitsPanel; }
    QString source(Channel channel) const { return channels_[channel].source; }
    QString detail(Channel channel) const { return channels_[channel].detail; }
    double level(Channel channel) const { return channels_[channel].level; }

signals:
    void channelPressed(veltrane::TurretStrip::Channel channel);

private:
    struct ChannelState {
        bool wired = false;
        bool awaitsPanel = false;
        QString source;
        QString detail;
        double level = 0.0;
    };

    std::array<ChannelState, 4> channels_{};
};

} // namespace veltrane
