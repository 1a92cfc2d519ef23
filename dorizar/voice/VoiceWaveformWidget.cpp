#include "voice/VoiceWaveformWidget.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

VoiceWaveformWidget::VoiceWaveformWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("voice-level-bars"));
}

void VoiceWaveformWidget::setActive(bool active)
{
    active_ = active;
    if (!active)
        levels_.clear();
    update();
}

void VoiceWaveformWidget::pushLevel(float rms01)
{
    const float level = std::isfinite(rms01) ? std::clamp(rms01, 0.0f, 1.0f) : 0.0f;
    levels_.push_back(level);
    while (levels_.size() > size_t(kBars))
        levels_.pop_front();
    if (active_)
        update();
}

void VoiceWaveformWidget::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x0a, 0x0a, 0x0c));
    const double barWidth = double(width()) / kBars;
    const QColor bar = active_ ? QColor(0xff, 0x6b, 0x35) : QColor(0x2a, 0x2a, 0x32);
    const int mid = height() / 2;
    for (int i = 0; i < kBars; ++i) {
        const size_t fromEnd = size_t(kBars - 1 - i);
        const float level = fromEnd < levels_.size() ? levels_[levels_.size() - 1 - fromEnd] : 0.0f;
        const int half = std::max(1, int(level * (height() / 2 - 2)));
        painter.fillRect(QRectF(i * barWidth + 1, mid - half, std::max(1.0, barWidth - 2), 2 * half), bar);
    }
}

} // namespace veltrane
