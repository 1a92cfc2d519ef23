#include "charts/ChartHoverState.h"

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr float kHoverMoveSlop = 0.5f;
constexpr double kMinHoverSpacing = 0.0001;
constexpr int64_t kHoverSecondsLimit = 1'000'000'000'000;

} // namespace

void ChartHoverState::moveTo(int x, int y)
{
    x_ = x;
    y_ = y;
    repaintPending_ = true;
}

void ChartHoverState::hide()
{
    moveTo(-1, -1);
}

bool ChartHoverState::takeRepaint()
{
    return std::exchange(repaintPending_, false);
}

std::pair<QPoint, QPoint> ChartHoverState::takeDamage()
{
    const QPoint last(lastPaintedX_, lastPaintedY_);
    lastPaintedX_ = x_;
    lastPaintedY_ = y_;
    return {QPoint(x_, y_), last};
}

bool ChartHoverState::setExternalFraction(double fraction)
{
    if (fraction == externalFraction_)
        return false;
    externalFraction_ = fraction;
    return true;
}

bool ChartHoverState::setExternalTime(qint64 ms)
{
    if (ms == externalTime_)
        return false;
    externalTime_ = ms;
    return true;
}

bool ChartHoverState::hoverDrawing(qint64 id, QPointF at)
{
    const bool moved = std::abs(float(at.x()) - float(drawingPoint_.x())) > kHoverMoveSlop
                       || std::abs(float(at.y()) - float(drawingPoint_.y())) > kHoverMoveSlop;
    if (id == drawingId_ && (id == 0 || !moved))
        return false;
    drawingId_ = id;
    drawingPoint_ = at;
    ++generation_;
    return true;
}

bool ChartHoverState::dropDrawing()
{
    if (drawingId_ == 0)
        return false;
    drawingId_ = 0;
    ++generation_;
    return true;
}

bool ChartHoverState::clearCursors()
{
    if (!chipHover_ && !dividerHover_ && !grabShown_)
        return false;
    chipHover_ = false;
    dividerHover_ = false;
    grabShown_ = false;
    return true;
}

void ChartHoverState::storeDataBox(QImage image, uint64_t key)
{
    dataBox_ = std::move(image);
    dataBoxKey_ = key;
}

double crosshairFractionAt(int x, int left, int width)
{
    if (width <= 1 || x < left || x > width + left)
        return -1.0;
    return std::clamp(double(x - left) / width, 0.0, 1.0);
}

int64_t crosshairBarAt(double x, double plotLeft, double spacing, double position, int64_t lastVisible, int64_t bars)
{
    const double at = std::floor(std::max(0.0, (x - plotLeft) / std::max(spacing, kMinHoverSpacing) + position));
    return std::min({int64_t(std::min(at, double(bars))), lastVisible, bars - 1});
}

int64_t crosshairTimeMs(int64_t barTime)
{
    return barTime > kHoverSecondsLimit ? barTime : barTime * 1000;
}

} // namespace veltrane
