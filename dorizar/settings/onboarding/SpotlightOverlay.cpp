/*
 * Dims the parent around one rectangle until a timer runs out. spotlight() stores the target,
 * covers the parent and starts the one-shot timer, which ends in dismiss(). paintEvent() then cuts
 * the stored target out of the veil.
 */
#include "settings/onboarding/SpotlightOverlay.h"

#include "settings/onboarding/OnboardingWidgets.h"

#include <QPainter>
#include <QPainterPath>

namespace veltrane {

namespace {
const QColor kSpotlightVeil(8, 4, 14, 165);
const QColor kSpotlightOutline(224, 71, 158);
constexpr qreal kSpotlightPad = 3.0;
constexpr qreal kSpotlightRadius = 8.0;
} // namespace

SpotlightOverlay::SpotlightOverlay(QWidget* parent) : QWidget(parent)
{
    makePassThroughOverlay(*this);
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, &SpotlightOverlay::dismiss);
}

void SpotlightOverlay::spotlight(const QRect& rect, int durationMs)
{
    target_ = rect;
    if (QWidget* owner = parentWidget())
        setGeometry(QRect(QPoint(0, 0), owner->size()));
    raise();
    show();
    // show() does nothing on an overlay that is already visible, so a new target needs its own
    // repaint.
    update();
    // Starting a running timer restarts it, so a second target gets its full time.
    hideTimer_.start(durationMs > 0 ? durationMs : kDefaultMs);
}

void SpotlightOverlay::dismiss()
{
    hideTimer_.stop();
    hide();
}

void SpotlightOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (QWidget* owner = parentWidget(); owner && size() != owner->size())
        setGeometry(QRect(QPoint(0, 0), owner->size()));
}

void SpotlightOverlay::paintEvent(QPaintEvent* /*event*/)
{
    // Nothing to point at: dimming the whole window would only hide it.
    if (target_.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath hole;
    // A target of 200 x 40 gives a hole of 206 x 46.
    hole.addRoundedRect(QRectF(target_).adjusted(-kSpotlightPad, -kSpotlightPad, kSpotlightPad, kSpotlightPad),
                        kSpotlightRadius, kSpotlightRadius);
    QPainterPath veil;
    veil.addRect(QRectF(rect()));
    painter.fillPath(veil.subtracted(hole), kSpotlightVeil);
    painter.setPen(QPen(kSpotlightOutline, 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(hole);
}

} // namespace veltrane
