#include "charts/ChartHoverState.h"

#include "charts/ChartDataBox.h"
#include "charts/ChartFrameKeys.h"
#include "charts/ChartLabelCache.h"
#include "charts/ChartLook.h"
#include "ui/SkiaText.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr float kHoverMoveSlop = 0.5f;
constexpr double kMinHoverSpacing = 0.0001;
constexpr int64_t kHoverSecondsLimit = 1'000'000'000'000;
constexpr float kDataBoxInset = 4.0f;
constexpr char16_t kDataBoxSeparator = 0x1F;

uint64_t dataBoxFold(uint64_t hash, const QString& text)
{
    for (const QChar c : text)
        hash = ChartFrameKeys::fold(hash, c.unicode());
    return ChartFrameKeys::fold(hash, kDataBoxSeparator);
}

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

void ChartHoverState::paintDataBox(QPainter& painter, const ChartDataBoxContent& content, const ChartLook& look,
                                   QPointF plotTopLeft)
{
    const qreal ratio = std::max<qreal>(painter.device()->devicePixelRatioF(), 1.0);
    uint64_t key = dataBoxFold(ChartFrameKeys::kSeed, content.dateLine);
    for (const ChartDataBoxRow& row : content.rows)
        key = dataBoxFold(key, row.value);
    key = ChartFrameKeys::fold(key, content.rows[3].argb);
    key = ChartFrameKeys::fold(key, content.rows[6].argb);
    key = ChartFrameKeys::fold(key, look.fingerprint);
    // A different ratio needs the box rendered at its own scale.
    key = ChartFrameKeys::foldBits(key, ratio);

    if (!dataBoxCurrent(key))
        storeDataBox(ChartDataBox::render(content, look.theme, ChartLabelCache::font(0), ratio), key);

    // On whole device pixels, so the cached text stays as sharp as it was drawn.
    const qreal deviceX = std::floor(std::floor(plotTopLeft.x() + kDataBoxInset) * ratio);
    const qreal deviceY = std::floor(std::floor(plotTopLeft.y() + kDataBoxInset) * ratio);
    painter.drawImage(QPointF(deviceX / ratio, deviceY / ratio), dataBox_);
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
