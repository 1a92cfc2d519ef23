// The flow column in basket mode: one animated bar per basket leg, hinged on the price
// line and labelled with the leg's letter.
#include "dom/DomV2Window.h"

#include "dom/DomPalette.h"
#include "ui/ArgbColor.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// The heights on screen are stored in basketLegSmoothed_ and move a little toward the current leg
// values on each paint, so the motion advances with frames and not on a timer. paintFlowColumn
// clips to the column and hands over to paintBasketLegs, which finds the price line, runs the
// easing step and then draws. The step must come before the bars, because it also sizes
// basketLegSmoothed_ to the number of legs.
constexpr uint32_t kBasketLegUpColor = 0xff2c6fe0u;
constexpr uint32_t kBasketLegDownColor = 0xffc83cd0u;
constexpr int kBasketLegBarAlpha = 218;
constexpr double kBasketLegReach = 0.46;      // of the ladder height
constexpr double kBasketLegSettle = 0.002;    // closer than this snaps to the target
constexpr int64_t kBasketLegMaxStepMs = 400;
constexpr double kBasketLegEaseMs = 90;
constexpr int64_t kBasketLegAnimateMs = 400;
constexpr double kBasketLegFontPt = 9;
// Far above any ladder, so the line and bars fall outside the clip; the letter boxes are clamped
// and gather at the column's top.
constexpr float kBasketNoPriceY = -1e6f;

} // namespace

float DomV2Window::basketPriceLineY() const
{
    double ref = 0;
    if (bestBid_ > 0 && bestAsk_ > 0)
        ref = (bestBid_ + bestAsk_) / 2;
    else if (bestBid_ > 0)
        ref = bestBid_;
    else if (bestAsk_ > 0)
        ref = bestAsk_;
    else if (anchorPrice_ > 0)
        ref = anchorPrice_;
    const double step = rowStep();
    if (!(ref > 0) || step <= 0 || anchorPrice_ <= 0)
        return kBasketNoPriceY;
    // Snaps to a row price so the line runs through a row's centre: with step 0.25, a mid of
    // 100.125 becomes 100.25.
    const double snapped = std::round(ref / step) * step;
    return float(fractionalRowForPrice(snapped) * rowHeight_ + rowsTop_ + rowHeight_ / 2 + scrollFrac_ * rowHeight_);
}

void DomV2Window::stepBasketLegAnimation(int64_t now)
{
    const qsizetype n = mag7Legs_.size();
    double factor = 0;
    // A changed leg count restarts the heights, and factor 1 puts them on target at once, without
    // easing.
    if (qsizetype(basketLegSmoothed_.size()) != n) {
        basketLegSmoothed_.assign(size_t(n), 0.0f);
        factor = 1;
        basketLegAnimMs_ = now;
    } else if (basketLegAnimMs_ < 1) {
        basketLegAnimMs_ = now;
    } else {
        // A clock that runs backwards counts as no time, and after a long pause one step covers at
        // most about 99% of the gap.
        const int64_t dt = std::clamp<int64_t>(now - basketLegAnimMs_, 0, kBasketLegMaxStepMs);
        basketLegAnimMs_ = now;
        factor = 1 - std::exp(-double(dt) / kBasketLegEaseMs);
    }
    // A zero or tiny norm would blow up the division, so the values are then used as they are.
    const double norm = mag7LegNorm_ > 1e-9 ? mag7LegNorm_ : 1.0;
    bool animating = false;
    for (qsizetype i = 0; i < n; ++i) {
        const double target = std::clamp(mag7Legs_.at(i).value / norm, -1.0, 1.0);
        float& smoothed = basketLegSmoothed_[size_t(i)];
        smoothed += float((target - smoothed) * factor);
        // Exponential easing never quite arrives; without the snap the animation would keep asking
        // for frames.
        if (std::abs(target - smoothed) < kBasketLegSettle)
            smoothed = float(target);
        else
            animating = true;
    }
    legAnimUntilMs_ = animating ? now + kBasketLegAnimateMs : 0;
}

void DomV2Window::paintFlowColumn(QPainter& painter, int64_t now)
{
    const DomColumnSpan& column = frameLayout_.gauge;
    const float ladderH = float(visibleRows_) * rowHeight_;
    if (column.w <= 0 || ladderH <= 0)
        return;
    const QRectF area(column.x, rowsTop_, column.w, ladderH);
    painter.fillRect(area, argbColor(DomPalette::gaugeBg));
    painter.save();
    painter.setClipRect(area);
    if (mag7On_)
        paintBasketLegs(painter, area, now);
    painter.restore();
    painter.setPen(QPen(argbColor(DomPalette::border), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
}

void DomV2Window::paintBasketLegs(QPainter& painter, const QRectF& area, int64_t now)
{
    const float y = basketPriceLineY();
    painter.fillRect(QRectF(area.x(), y - 0.5, area.width(), 1), argbColor(DomPalette::midLine));
    // Runs before the empty check so that an emptied basket also clears its heights and its
    // animation deadline.
    stepBasketLegAnimation(now);
    const qsizetype n = mag7Legs_.size();
    if (n == 0)
        return;
    const double reach = kBasketLegReach * area.height();
    const double slot = area.width() / double(n);
    // Seven legs in 84 px give a 12 px slot, a 6 px bar and a 12 by 12 letter box.
    const double bw = std::min(slot / 2, 9.0);
    const double lw = std::max(bw + 3, 12.0);
    const double lh = std::min(lw, 13.0);
    const QFont font = makeMonoFont(kBasketLegFontPt, true);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (qsizetype i = 0; i < n; ++i) {
        const double v = basketLegSmoothed_[size_t(i)];
        const double cx = area.x() + (double(i) + 0.5) * slot;
        const double length = std::abs(v) * reach;
        QColor color = argbColor(v >= 0 ? kBasketLegUpColor : kBasketLegDownColor);
        if (length >= 1) {
            QColor bar = color;
            bar.setAlpha(kBasketLegBarAlpha);
            painter.fillRect(v >= 0 ? QRectF(cx - bw / 2, y - length, bw, length) : QRectF(cx - bw / 2, y, bw, length),
                             bar);
        }
        // The inner max keeps the upper bound from dropping below the lower one when the area is
        // shorter than a box, which std::clamp does not allow.
        const double boxY = std::clamp(v >= 0 ? y - length - lh : y + length, area.top(),
                                       std::max(area.top(), area.bottom() - lh));
        painter.fillRect(QRectF(cx - lw / 2, boxY, lw, lh), color);
        const QString letter = mag7Legs_.at(i).letter.left(1);
        painter.setPen(Qt::white);
        painter.drawText(QPointF(cx - metrics.horizontalAdvance(letter) / 2, boxY + 0.74 * lh), letter);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

} // namespace veltrane
