/*
 * Paints and places a small frameless window that signals an open microphone. A 60 ms timer drives
 * the work while the window is shown: each tick advances the pulse phase, follows the anchor
 * window if it moved or changed visibility, and asks for a repaint. Showing starts the timer and
 * hiding stops it, so a hidden window costs no ticks. A left click emits killRequested and changes
 * nothing here; whoever is connected decides what stops.
 */
#include "voice/WakeWordIndicator.h"

#include "ui/PaintedText.h"
#include "ui/PanelFont.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kIndicatorWidth = 268;
constexpr int kIndicatorHeight = 34;
constexpr int kIndicatorMargin = 18;
constexpr int kIndicatorTickMs = 60;
// Radians per tick. A full pulse takes 2π / 0.14, about 45 ticks or 2.7 seconds.
constexpr float kIndicatorPhaseStep = 0.14f;
constexpr float kIndicatorPhaseWrap = 100000.0f;

} // namespace

WakeWordIndicator::WakeWordIndicator() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // Together with NoFocus this keeps the keyboard in the window the user is working in when the
    // indicator appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kIndicatorWidth, kIndicatorHeight);
    animTimer.setInterval(kIndicatorTickMs);
    connect(&animTimer, &QTimer::timeout, this, &WakeWordIndicator::onAnimationTick);
}

void WakeWordIndicator::setPhrase(const QString& text)
{
    phrase = text;
    update();
}

bool WakeWordIndicator::isAnchorHidden() const
{
    return !anchor || anchor->isMinimized() || !anchor->isVisible();
}

void WakeWordIndicator::placeNearAnchor()
{
    // Both values are remembered for onAnimationTick, which places the window again once either
    // differs from the anchor's present state.
    anchorHidden = isAnchorHidden();
    lastAnchorRect = anchor ? anchor->frameGeometry() : QRect();
    QScreen* primary = QGuiApplication::primaryScreen();
    QRect reference = !anchorHidden ? anchor->frameGeometry() : (primary ? primary->availableGeometry() : QRect());
    if (reference.isEmpty())
        return;
    // An anchor at (100, 50), 1200 wide, has right() 1299, so x = 1299 - 268 - 18 = 1013 and y =
    // 68.
    int x = reference.right() - width() - kIndicatorMargin;
    int y = reference.top() + kIndicatorMargin;
    QScreen* screen = QGuiApplication::screenAt(reference.center());
    if (!screen)
        screen = primary;
    if (screen) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one on a screen
        // narrower than the window; std::clamp is undefined for reversed bounds.
        x = std::clamp(x, area.left(), std::max(area.left(), area.right() - width()));
        y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() - height()));
    }
    move(x, y);
}

void WakeWordIndicator::startAnimation()
{
    if (!animTimer.isActive())
        animTimer.start();
}

void WakeWordIndicator::onAnimationTick()
{
    phase += kIndicatorPhaseStep;
    if (phase > kIndicatorPhaseWrap)
        phase -= kIndicatorPhaseWrap;
    // A destroyed anchor reads as null through the QPointer, and the window then stays where it
    // was.
    if (anchor && (isAnchorHidden() != anchorHidden || anchor->frameGeometry() != lastAnchorRect))
        placeNearAnchor();
    update();
}

void WakeWordIndicator::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    emit killRequested();
    event->accept();
}

void WakeWordIndicator::paintEvent(QPaintEvent*)
{
    const UiPalette& colours = uiPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), colours.panelBackground);
    painter.fillRect(QRect(0, 0, width(), 2), colours.negative);
    painter.setPen(QPen(colours.border, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));

    // Runs from 0.10 to 1.00, so the halo's opacity goes from 0.02 to 0.20 and the dot's from 0.64
    // to 1.00: the dot dims but stays visible.
    const double pulse = std::sin(double(phase)) * 0.45 + 0.55;
    const QPointF centre(16.0, height() / 2.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.negative);
    painter.setOpacity(pulse * 0.2);
    painter.drawEllipse(centre, 9.0, 9.0);
    painter.setOpacity(pulse * 0.4 + 0.6);
    painter.drawEllipse(centre, 4.5, 4.5);
    painter.setOpacity(1.0);

    // The text starts at x = 30, which leaves 8 pixels free on the right.
    const int textWidth = width() - 38;
    painter.setFont(panelFont(9, 700));
    painter.setPen(colours.textPrimary);
    drawText(painter, QRect(30, 3, textWidth, 15), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("MIC LIVE")));

    const QFont subtitleFont = panelFont(8, 400);
    painter.setFont(subtitleFont);
    painter.setPen(colours.textMuted);
    const QString subtitle = phrase.isEmpty()
                                 ? translate(QStringLiteral("hands-free listening — click to stop"))
                                 : translate(QStringLiteral("listening for \"%1\" — click to stop")).arg(phrase);
    const QString elided = QFontMetrics(subtitleFont).elidedText(subtitle, Qt::ElideRight, textWidth);
    drawText(painter, QRect(30, 16, textWidth, 15), Qt::AlignLeft | Qt::AlignVCenter, elided);
}

void WakeWordIndicator::showEvent(QShowEvent* event)
{
    startAnimation();
    QWidget::showEvent(event);
}

void WakeWordIndicator::hideEvent(QHideEvent* event)
{
    animTimer.stop();
    QWidget::hideEvent(event);
}

} // namespace veltrane
