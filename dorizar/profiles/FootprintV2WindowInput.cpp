// Keys, mouse, wheel and the hover test.
#include "profiles/FootprintV2Window.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace veltrane {

namespace {

// One wheel step changes the scale by 120 / 400 = 0.3, so it multiplies by 1.3 or 0.7. The two do
// not cancel out: 1.3 * 0.7 = 0.91.
constexpr int kWheelStep = 120;
constexpr float kWheelDivisor = 400;
constexpr int kMinBars = 4;
constexpr int kMaxBars = 60;
constexpr int kDefaultBars = 40;
constexpr float kMinZoom = 0.2f;
constexpr float kMaxZoom = 8;
// Counted in padded price ranges, because layoutFrame multiplies the pan by the range: the centre
// can move two ranges up or down.
constexpr float kMaxPan = 2;
constexpr float kAxisStripWidth = 56;
constexpr float kAxisDragDivisor = 260;
// Keeps the division in scrollBars away from zero and stops very narrow columns from racing past.
constexpr float kMinDragPitch = 8;

bool hits(const QRectF& rect, const QPointF& point)
{
    return rect.width() > 0 && rect.height() > 0 && rect.contains(point);
}

} // namespace

bool FootprintV2Window::keyTaken(QKeyEvent* event)
{
    if (event->key() != Qt::Key_N)
        return false;
    setNumbersOnly(!numbersOnly_);
    return true;
}

bool FootprintV2Window::pressTaken(const QPointF& point)
{
    if (hits(numbersChipRect_, point)) {
        setNumbersOnly(!numbersOnly_);
        return true;
    }
    if (hits(levelsChipRect_, point)) {
        showLevels = !showLevels;
        update();
        return true;
    }
    // The rect dates from the last paint, so the filter may already be off here; the press is
    // still taken.
    if (hits(filterChipRect_, point)) {
        if (clusterFilterOn_)
            clearClusterFilter();
        return true;
    }
    return false;
}

void FootprintV2Window::dragStarted(const QPointF& point)
{
    dragLastX_ = float(point.x());
    dragAccumX_ = 0;
    // The press position fixes the mode until dragEnded: on a surface 1000 wide, a drag begun at x
    // >= 944 zooms prices even after the pointer leaves the strip.
    axisDrag_ = point.x() >= surfaceWidth_ - kAxisStripWidth;
}

bool FootprintV2Window::dragTo(const QPointF& point)
{
    if (barCount_ == 0)
        return false;
    const float dx = float(point.x()) - dragLastX_;
    const float dy = float(point.y()) - dragLastY_;
    dragLastX_ = float(point.x());
    dragLastY_ = float(point.y());
    if (axisDrag_) {
        // Dragging up by 26 px multiplies the zoom by 1 + 26 / 260 = 1.1. A jump down of more than
        // 260 px turns the factor negative, and the clamp then gives the minimum zoom.
        const float zoom = std::clamp(priceZoom_ * (1 - dy / kAxisDragDivisor), kMinZoom, kMaxZoom);
        if (zoom != priceZoom_) {
            priceZoom_ = zoom;
            update();
        }
        return true;
    }
    if (dy != 0 && plotHeight_ > 1) {
        // The view spans range / zoom, so dividing by the zoom keeps the content under the
        // pointer. At zoom 2, 100 px of a 400 px plot pans 0.125 of the range, which is a quarter
        // of the view.
        pricePan_ = std::clamp(pricePan_ + dy / plotHeight_ / std::max(priceZoom_, kMinZoom), -kMaxPan, kMaxPan);
        update();
    }
    scrollBars(dx);
    return true;
}

// Dragging the content to the left moves towards newer bars; reaching the newest re-pins.
void FootprintV2Window::scrollBars(float dx)
{
    dragAccumX_ -= dx;
    const float pitch = std::max(columnPitch_, kMinDragPitch);
    // Whole columns are scrolled and the rest is kept for the next move: with a pitch of 20 and 50
    // px collected, 2 steps are taken and 10 px stay.
    const auto steps = int64_t(dragAccumX_ / pitch);
    if (steps == 0)
        return;
    dragAccumX_ -= float(steps) * pitch;
    // Has to match the bar count layoutFrame computes, or the last offset here would not be the
    // pinned position there.
    const auto shown = int64_t(std::min<uint64_t>(barCount_, uint64_t(std::clamp(visibleBars_, kMinBars, kMaxBars))));
    const int64_t last = int64_t(barCount_) - shown;
    // While pinned, scrollOffset_ is not kept up to date, so the move starts from the newest
    // position instead.
    const int64_t current = followLatest_ ? last : std::clamp<int64_t>(scrollOffset_, 0, last);
    const int64_t next = std::clamp<int64_t>(current + steps, 0, last);
    if (next == current && !followLatest_)
        return;
    scrollOffset_ = next;
    followLatest_ = next >= last;
    update();
}

void FootprintV2Window::dragEnded()
{
    axisDrag_ = false;
}

void FootprintV2Window::resetView()
{
    visibleBars_ = kDefaultBars;
    scrollOffset_ = 0;
    dragAccumX_ = 0;
    followLatest_ = true;
    priceZoom_ = 1;
    pricePan_ = 0;
}

void FootprintV2Window::wheelStepped(int steps, Qt::KeyboardModifiers modifiers)
{
    zoomByWheelSteps(steps, modifiers.testFlag(Qt::ControlModifier));
}

void FootprintV2Window::zoomByWheelSteps(int steps, bool priceAxis)
{
    const float notch = steps > 0 ? float(kWheelStep) : -float(kWheelStep);
    bool changed = false;
    // Each step is rounded and clamped on its own: three steps in from 40 bars give 28, 20 and 14.
    for (int i = 0; i < std::abs(steps); ++i) {
        if (priceAxis) {
            const float zoom = std::clamp(priceZoom_ * (1 + notch / kWheelDivisor), kMinZoom, kMaxZoom);
            changed |= zoom != priceZoom_;
            priceZoom_ = zoom;
            continue;
        }
        const auto bars = int(std::clamp(std::lround((1 - notch / kWheelDivisor) * visibleBars_), long(kMinBars),
                                         long(kMaxBars)));
        changed |= bars != visibleBars_;
        visibleBars_ = bars;
    }
    if (changed)
        update();
}

void FootprintV2Window::setVisibleBars(int bars)
{
    visibleBars_ = std::clamp(bars, kMinBars, kMaxBars);
    update();
}

std::optional<ProfileSymbolWindow::HoverCell> FootprintV2Window::hoverCellAt(const QPointF& point) const
{
    const double tick = installedTickSize();
    const double x = point.x();
    const double y = point.y();
    const bool inside = layoutValid_ && tick > 0 && columnPitch_ > 0.5f && viewHigh_ > viewLow_
        && layoutBarCount_ > 0 && y >= plotTop_ && y <= plotTop_ + plotHeightPx_ && x >= barsLeft_
        && x < barsLeft_ + layoutBarCount_ * columnPitch_;
    if (!inside)
        return std::nullopt;
    const int32_t bar = std::clamp(int32_t((x - barsLeft_) / columnPitch_), 0, layoutBarCount_ - 1);
    // The gap right of a cell is a miss.
    if (float(x) - barsLeft_ - float(bar) * columnPitch_ > barBodyWidth_)
        return std::nullopt;
    // Inverse of the price scale: with a view of 100 to 110 over 400 px, 100 px below the top is
    // 107.5, or key 430 at a tick of 0.25. A cell reaches from its price up to the next tick,
    // hence the floor.
    const double price = viewHigh_ - (y - plotTop_) / plotHeightPx_ * (viewHigh_ - viewLow_);
    return HoverCell{bar, int64_t(std::floor(price / tick))};
}

} // namespace veltrane
