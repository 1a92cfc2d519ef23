/*
 * Feeds one VoiceLevelAnimation from two sides and paints it: pushLevel adds a measurement, while
 * a 33 ms timer advances the animation and asks for a repaint. paintEvent reads that state without
 * changing it. The timer follows visibility, started on show and stopped on hide, and setActive
 * picks the colours.
 */
#include "voice/VoiceWaveformWidget.h"

#include <QPainter>

namespace veltrane {

namespace {

constexpr int kWaveformTickMs = 33;
constexpr double kWaveformHeightShare = 0.82;
constexpr double kWaveformIdleShare = 0.04;
const QColor kWaveformLiveBase(255, 170, 0);
const QColor kWaveformLivePeak(255, 214, 128);
const QColor kWaveformIdleBase(150, 120, 40);
const QColor kWaveformIdlePeak(180, 150, 70);

} // namespace

VoiceWaveformWidget::VoiceWaveformWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("voice-level-bars"));
    animationTimer_.setInterval(kWaveformTickMs);
    connect(&animationTimer_, &QTimer::timeout, this, &VoiceWaveformWidget::animationTick);
}

void VoiceWaveformWidget::animationTick()
{
    levels_.tick();
    update();
}

void VoiceWaveformWidget::pushLevel(float rms01)
{
    levels_.push(rms01);
}

void VoiceWaveformWidget::setActive(bool listening)
{
    active_ = listening;
    // A hidden widget needs no start here, because showEvent starts the timer later. Passing false
    // leaves a running timer alone, so the dim bars keep moving.
    if (listening && isVisible() && !animationTimer_.isActive())
        animationTimer_.start();
    update();
}

void VoiceWaveformWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    animationTimer_.start();
}

void VoiceWaveformWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    animationTimer_.stop();
}

void VoiceWaveformWidget::paintEvent(QPaintEvent* /*event*/)
{
    if (width() <= 4 || height() <= 4)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintVoiceLevelBars(painter, QRectF(rect()), kWaveformHeightShare * height(), levels_, kWaveformIdleShare,
                        active_ ? kWaveformLiveBase : kWaveformIdleBase, active_ ? kWaveformLivePeak : kWaveformIdlePeak);
}

} // namespace veltrane
