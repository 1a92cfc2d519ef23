#include "settings/onboarding/VoyageRing.h"

#include "settings/onboarding/OnboardingWidgets.h"
#include "ui/UiPalette.h"

#include <QPainter>
#include <QRegion>

namespace veltrane {

namespace {
constexpr int kBracketLength = 14;
constexpr int kBracketThickness = 2;
// Below this the band is too thin to cut a hole in.
constexpr int kMinMaskedSide = 16;
} // namespace

VoyageRing::VoyageRing(QWidget* parent) : QWidget(parent)
{
    makePassThroughOverlay(*this);
}

QRect VoyageRing::innerRect() const
{
    return target_.isEmpty() ? rect().adjusted(kMargin, kMargin, -kMargin, -kMargin) : target_;
}

void VoyageRing::setTarget(const QRect& target)
{
    target_ = target;
    updateMask();
    update();
}

void VoyageRing::updateMask()
{
    const QRect inner = innerRect();
    if (width() < kMinMaskedSide || height() < kMinMaskedSide || inner.isEmpty()) {
        clearMask();
        return;
    }
    setMask(QRegion(rect()).subtracted(QRegion(inner)));
}

void VoyageRing::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateMask();
}

void VoyageRing::paintEvent(QPaintEvent* /*event*/)
{
    const QRect inner = innerRect();
    if (inner.isEmpty())
        return;
    const UiPalette& palette = uiPalette();
    QPainter painter(this);
    QPen pen(palette.accent, 1);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // An aliased 1 px rectangle covers one column past its right edge: this one lies on
    // the pixels just outside the inner rectangle on all four sides.
    painter.drawRect(inner.adjusted(-1, -1, 0, 0));

    const QRect outer = inner.adjusted(-kMargin, -kMargin, kMargin, kMargin);
    const int l = outer.left();
    const int t = outer.top();
    const int r = outer.right();
    const int b = outer.bottom();
    const int n = kBracketLength;
    const int s = kBracketThickness;
    const QColor bright = palette.accentHover;
    for (const QRect& bar : {QRect(l, t, n, s), QRect(l, t, s, n), QRect(r - n + 1, t, n, s), QRect(r - 1, t, s, n),
                             QRect(l, b - 1, n, s), QRect(l, b - n + 1, s, n), QRect(r - n + 1, b - 1, n, s),
                             QRect(r - 1, b - n + 1, s, n)})
        painter.fillRect(bar, bright);
}

} // namespace veltrane
