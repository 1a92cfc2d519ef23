#include "ui/TurretStrip.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

TurretStrip::TurretStrip(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("turret-strip"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setContentsMargins(0, 0, 0, 0);
}

QString TurretStrip::channelName(int channel)
{
    switch (channel) {
    case Ship:
        return QStringLiteral("SHIP");
    case Alerts:
        return QStringLiteral("ALERTS");
    case Brief:
        return QStringLiteral("BRIEF");
    case Econ:
        return QStringLiteral("ECON");
    default:
        return {};
    }
}

void TurretStrip::setChannel(int channel, const QString& detail, double level)
{
    if (channel < 0 || channel > Econ)
        return;
    ChannelState& state = channels_[channel];
    if (!state.wired)
        return;
    state.detail = detail;
    state.level = std::isnan(level) ? 0.0 : std::clamp(level, 0.0, 1.0);
    update();
}

void TurretStrip::wireChannel(Channel channel, const QString& litBy)
{
    ChannelState& state = channels_[channel];
    state.wired = true;
    state.awaitsPanel = false;
    state.source = litBy;
    update();
}

void TurretStrip::markChannelAwaitingPanel(Channel channel, const QString& litBy)
{
    ChannelState& state = channels_[channel];
    if (state.wired)
        return;
    state.awaitsPanel = true;
    state.source = litBy;
    update();
}

} // namespace veltrane
