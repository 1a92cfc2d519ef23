#include "voice/VoiceHud.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {
constexpr int kVoiceHudWidth = 460;
constexpr int kVoiceHudHeight = 64;
constexpr int kVoiceHudBottomGap = 60;
constexpr int kVoiceHudListenHideMs = 20000;
} // namespace

VoiceHud::VoiceHud(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("voice-hud"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void VoiceHud::placeOverParent()
{
    if (QWidget* owner = parentWidget()) {
        const int w = std::min(kVoiceHudWidth, owner->width());
        setGeometry((owner->width() - w) / 2, std::max(0, owner->height() - kVoiceHudHeight - kVoiceHudBottomGap), w,
                    kVoiceHudHeight);
    }
    show();
    raise();
}

void VoiceHud::startListening()
{
    liveText_.clear();
    showStatus(QStringLiteral("Listening..."), kVoiceHudListenHideMs);
}

void VoiceHud::showStatus(const QString& status, int hideAfterMs)
{
    status_ = status;
    level_ = 0.0f;
    placeOverParent();
    hideTimer_.start(hideAfterMs);
    update();
}

void VoiceHud::showTranscript(const QString& text, int ms)
{
    liveText_ = text;
    status_ = text.trimmed().isEmpty() ? QStringLiteral("No speech") : QString();
    placeOverParent();
    hideTimer_.start(ms);
    update();
}

void VoiceHud::setLiveText(const QString& text)
{
    liveText_ = text;
    update();
}

void VoiceHud::pushLevel(float rms01)
{
    level_ = std::isfinite(rms01) ? std::clamp(rms01, 0.0f, 1.0f) : 0.0f;
    if (isVisible())
        update();
}

void VoiceHud::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(10, 10, 12, 230));
    painter.setPen(QColor(0xff, 0x6b, 0x35));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.fillRect(QRectF(8, height() - 6, (width() - 16) * double(level_), 3), QColor(0xff, 0x6b, 0x35));
    painter.setPen(QColor(0xf0, 0xf0, 0xf0));
    const QString line = liveText_.isEmpty() ? status_ : liveText_;
    painter.drawText(rect().adjusted(12, 4, -12, -10), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, line);
}

} // namespace veltrane
