/*
 * Shows and paints the overlay for one spoken command, driven by two timers. A repeating timer
 * steps the level history and the frame counter and asks for a repaint, while a single-shot timer
 * ends the turn by stopping both and hiding the window. startListening clears the state of the
 * last turn; levels, partial words and statuses then change plain members that paintEvent reads.
 * showTranscript and showStatus restart the hide countdown, and they can also bring a hidden
 * overlay back.
 */
#include "voice/VoiceHud.h"

#include "ui/PaintedText.h"
#include "ui/PhosphorGlow.h"
#include "ui/Translate.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kHudWidth = 560;
constexpr int kHudHeight = 188;
constexpr int kHudTickMs = 33;
// Floor for showTranscript only; showStatus uses its delay as given.
constexpr int kHudMinimumHoldMs = 400;
constexpr int kHudUpperWidth = 392;
constexpr int kHudUpperTop = 10;
constexpr int kHudUpperHeight = 48;
constexpr int kHudLowerWidth = 520;
constexpr int kHudLowerTop = 72;
constexpr int kHudLowerHeight = 96;
constexpr int kHudStatusWidth = 90;
// Share of the upper panel's height used as the bars' reference: 0.64 * 48 = 30.72 px.
constexpr double kHudBarHeightShare = 0.64;
constexpr double kHudBarIdleShare = 0.05;
constexpr auto kHudListeningText = "Listening...";
constexpr auto kHudHeardText = "Heard";
constexpr auto kHudNoSpeechText = "No speech";
constexpr auto kHudPromptText = "Speak a command...";

const QColor kHudAmber(255, 170, 0);
const QColor kHudAmberPeak(255, 214, 128);
const QColor kHudStatusColour(255, 200, 90);
const QColor kHudPanelFill(18, 18, 22, 236);
const QColor kHudPanelEdge(255, 170, 0, 70);

void paintHudPanel(QPainter& painter, const QRectF& panel)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(kHudPanelFill);
    painter.drawRect(panel);
    painter.setPen(QPen(kHudPanelEdge, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(panel);
}

} // namespace

// Clicks pass through to the windows below, and showing the overlay leaves the keyboard focus
// where it was, so the user can keep working while it is up.
VoiceHud::VoiceHud(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput)
{
    setObjectName(QStringLiteral("voice-hud"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    resize(kHudWidth, kHudHeight);
    status_ = QLatin1String(kHudListeningText);
    animationTimer_.setInterval(kHudTickMs);
    connect(&animationTimer_, &QTimer::timeout, this, &VoiceHud::animationTick);
    hideTimer_.setSingleShot(true);
    // The repeating timer has to stop along with the hide, or it would go on ticking behind a
    // hidden window.
    connect(&hideTimer_, &QTimer::timeout, this, [this] {
        stopTimers();
        hide();
    });
    hide();
}

void VoiceHud::showRaised()
{
    show();
    raise();
}

// The hide countdown is stopped first, since one left from the previous turn would close the
// overlay in the middle of this one.
void VoiceHud::startListening(QWidget* anchor)
{
    hideTimer_.stop();
    levels_.reset();
    partial_.clear();
    status_ = QLatin1String(kHudListeningText);
    frames_ = 0;

    QRect area = anchor ? anchor->frameGeometry() : QRect();
    if (area.isEmpty()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
    }
    // The overlay's centre lands 60 % down the area: with top 100 and height 1000 the widget's top
    // is 100 + 600 - 94 = 606, its centre 700. With neither an anchor nor a screen it keeps its
    // old position.
    if (!area.isEmpty())
        move(area.center().x() - width() / 2, area.top() + int(0.6 * area.height()) - height() / 2);
    showRaised();
    animationTimer_.start();
}

// When the overlay is hidden, real text reopens it where it last stood, because only
// startListening moves it.
void VoiceHud::showTranscript(const QString& text, int holdMs)
{
    const bool blank = text.trimmed().isEmpty();
    if (isHidden()) {
        if (blank)
            return;
        animationTimer_.start();
        showRaised();
    }
    if (blank) {
        partial_.clear();
        status_ = QLatin1String(kHudNoSpeechText);
    } else {
        partial_ = text;
        status_ = QLatin1String(kHudHeardText);
    }
    update();
    // Restarting replaces a countdown already running; a holdMs of 100 becomes 400.
    hideTimer_.start(std::max(holdMs, kHudMinimumHoldMs));
}

void VoiceHud::showStatus(const QString& status, int hideAfterMs)
{
    hideTimer_.stop();
    if (isHidden()) {
        animationTimer_.start();
        showRaised();
    }
    // A zero target lets the bars sink over the next ticks instead of freezing at the last spoken
    // level. The words in partial_ stay on screen.
    levels_.push(0.0f);
    status_ = status;
    hideTimer_.start(hideAfterMs);
    update();
}

void VoiceHud::stopTimers()
{
    animationTimer_.stop();
    hideTimer_.stop();
}

void VoiceHud::animationTick()
{
    levels_.tick();
    ++frames_;
    update();
}

// No repaint here: the level becomes visible at the next animation tick, however often levels
// arrive.
void VoiceHud::pushLevel(float rms01)
{
    levels_.push(rms01);
}

void VoiceHud::setPartial(const QString& text)
{
    partial_ = text;
    update();
}

void VoiceHud::setStatus(const QString& text)
{
    status_ = text;
    update();
}

void VoiceHud::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF upper((width() - kHudUpperWidth) / 2, kHudUpperTop, kHudUpperWidth, kHudUpperHeight);
    paintHudPanel(painter, upper);

    const QPointF dot(upper.left() + 22.0, upper.center().y());
    // Swings between 0.10 and 1.0. The phase grows 0.2 a tick, so the sine moves 0.28 rad and one
    // pulse takes about 22 ticks, roughly 0.74 s.
    const double pulse = 0.55 + 0.45 * std::sin(1.4 * double(levels_.phase()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(kHudAmber);
    painter.setOpacity(0.18 * pulse);
    painter.drawEllipse(dot, 9.0, 9.0);
    painter.setOpacity(0.55 + 0.45 * pulse);
    painter.drawEllipse(dot, 5.0, 5.0);
    // Opacity is painter state, so without this the status text and bars would fade with the dot.
    painter.setOpacity(1.0);

    const QRectF statusBox(upper.right() - 16.0 - kHudStatusWidth, upper.top(), kHudStatusWidth, upper.height());
    QFont statusFont = font();
    statusFont.setPointSizeF(9.5);
    statusFont.setWeight(QFont::Bold);
    const QString status = translateDashPair(status_);
    const int statusFlags = Qt::AlignLeft | Qt::AlignVCenter;
    drawPhosphorText(&painter, statusBox, statusFlags, status, statusFont, kHudStatusColour, 1.0);
    painter.setFont(statusFont);
    painter.setPen(kHudStatusColour);
    drawText(painter, statusBox, statusFlags, status);

    // The bars take what is left between dot and status: 122 to 360 px at the fixed size, so 238
    // px for 46 bars.
    const QRectF strip(QPointF(dot.x() + 16.0, upper.top()), QPointF(statusBox.left() - 10.0, upper.bottom()));
    if (strip.width() > 24.0)
        paintVoiceLevelBars(painter, strip, kHudBarHeightShare * kHudUpperHeight, levels_, kHudBarIdleShare, kHudAmber,
                            kHudAmberPeak);

    const QRectF lower((width() - kHudLowerWidth) / 2, kHudLowerTop, kHudLowerWidth, kHudLowerHeight);
    paintHudPanel(painter, lower);
    QFont textFont = font();
    textFont.setPointSizeF(13.0);
    textFont.setWeight(QFont::Normal);
    painter.setFont(textFont);
    const QRectF textBox = lower.adjusted(18, 12, -18, -12);
    const int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    if (partial_.isEmpty()) {
        painter.setPen(QColor(150, 150, 156));
        drawText(painter, textBox, textFlags, translate(QString::fromLatin1(kHudPromptText)));
    } else {
        painter.setPen(QColor(238, 238, 240));
        // The caret shows for 15 frames and hides for 15, about half a second each; startListening
        // zeroes the counter, so a turn begins with it visible.
        const bool caret = (frames_ / 15) % 2 == 0;
        drawText(painter, textBox, textFlags, caret ? partial_ + QLatin1Char('|') : partial_);
    }
}

} // namespace veltrane
