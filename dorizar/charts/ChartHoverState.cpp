/*
 * Tracks the pointer over a chart and turns each move into cursor changes, card updates, stale
 * frames and published crosshair values. moveOver stores the point, then settles chip, divider and
 * drawing in that order, and last publishes the fraction and the time of the bar under x. The
 * setters report whether something changed, and the Sink's cursor and card calls hang on that
 * answer, while publishing does not. The data box is kept as an image under a hash of what it
 * shows.
 */
#include "charts/ChartHoverState.h"

#include "charts/ChartDataBox.h"
#include "charts/ChartFrameKeys.h"
#include "charts/ChartLabelCache.h"
#include "charts/ChartLook.h"
#include "charts/ChartViewport.h"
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
    // The separator closes each text, so the values "ab", "c" and "a", "bc" are folded as
    // different sequences.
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
    // Call this once per repaint: a second call returns the current point twice, and the place
    // where the old crosshair must be erased is lost.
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
    // Measured from the last accepted point, not the last move, so small steps add up: two moves
    // of 0.3 px reach 0.6 and count.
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
    // Of the row colours only those of rows 3 and 6 enter the key, so content.rows must hold at
    // least seven entries.
    key = ChartFrameKeys::fold(key, content.rows[3].argb);
    key = ChartFrameKeys::fold(key, content.rows[6].argb);
    key = ChartFrameKeys::fold(key, look.fingerprint);
    // A different ratio needs the box rendered at its own scale.
    key = ChartFrameKeys::foldBits(key, ratio);

    if (!dataBoxCurrent(key))
        storeDataBox(ChartDataBox::render(content, look.theme, ChartLabelCache::font(0), ratio), key);

    // On whole device pixels, so the cached text stays as sharp as it was drawn.
    const qreal deviceX = std::floor(std::floor(plotTopLeft.x() + kDataBoxInset) * ratio);
    // For a plot top of 10.3 at ratio 1.25, the inset gives 14.3, floored to 14; that is 17.5
    // device pixels, floored to 17, and the image is drawn at 17 / 1.25 = 13.6.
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
    // The cap at bars is applied while the value is still a double, so an enormous quotient is not
    // cast to int64_t out of range. With x 250, plotLeft 50, spacing 8 and position 100.5 the
    // result is bar 125, if that one is visible and loaded.
    return std::min({int64_t(std::min(at, double(bars))), lastVisible, bars - 1});
}

int64_t crosshairTimeMs(int64_t barTime)
{
    // 1700000000 is read as seconds and becomes 1700000000000; a value above 10^12 is taken as ms
    // already.
    return barTime > kHoverSecondsLimit ? barTime : barTime * 1000;
}

uint64_t ChartHoverState::barUnder(const ChartPlotGeometry& plot, const ChartViewport& viewport, uint64_t firstBar,
                                   int64_t visible) const
{
    if (visible <= 0 || !shown())
        return kNoBar;
    const float x = float(x_);
    const float y = float(y_);
    if (x < plot.left || x > plot.left + plot.width || y < plot.top || y > plot.top + plot.height)
        return kNoBar;
    return std::min(firstBar + uint64_t(visible) - 1, viewport.xToBar(x));
}

void ChartHoverState::moveOver(int x, int y, const Over& over, const Sink& sink)
{
    moveTo(x, y);
    const QPointF at(x, y);
    const auto cursor = [&sink](bool on, Qt::CursorShape shape) {
        if (on)
            sink.setCursor(shape);
        else
            sink.unsetCursor();
    };
    const bool onChip =
        over.symbolChip.width() > 0 && over.symbolChip.height() > 0 && over.symbolChip.contains(at);
    if (setChipHovered(onChip))
        cursor(onChip, Qt::PointingHandCursor);
    // The chip wins over a divider beneath it, and both win over the drawing's grab below.
    const bool onDivider = !onChip && over.onDivider;
    if (setDividerHovered(onDivider))
        cursor(onDivider, Qt::SizeVerCursor);

    if (over.drawingGesture) {
        leaveDrawing(sink);
    } else {
        if (hoverDrawing(over.drawingId, at)) {
            // Moving off a drawing also comes through here, so pointCard is then called with id 0,
            // not hideCard.
            sink.pointCard(over.drawingId, drawingPoint_);
            sink.frameStale();
        }
        const bool grab = over.drawingId != 0 && over.selectTool && !onChip && !onDivider;
        if (setGrabShown(grab))
            cursor(grab, Qt::PointingHandCursor);
    }
    if (over.previewStretches)
        sink.frameStale();

    const double fraction = crosshairFractionAt(x, over.fractionLeft, over.fractionWidth);
    sink.publishFraction(fraction);
    if (fraction < 0) {
        sink.publishTime(kNoCrosshair);
        return;
    }
    // The fraction has already gone out, but no time follows: with bars at 0 the index would come
    // out as -1.
    if (over.bars <= 0 || over.visibleBars == 0)
        return;
    const int64_t lastVisible = int64_t(over.firstVisible) + over.visibleBars - 1;
    const int64_t index = crosshairBarAt(x, over.plotLeft, over.spacing, over.position, lastVisible, over.bars);
    sink.publishTime(crosshairTimeMs(over.barTime(index)));
}

void ChartHoverState::leaveDrawing(const Sink& sink)
{
    if (!dropDrawing())
        return;
    sink.hideCard();
    sink.frameStale();
}

void ChartHoverState::hideCrosshair(const Sink& sink)
{
    hide();
    leaveDrawing(sink);
    sink.publishFraction(-1.0);
    sink.publishTime(kNoCrosshair);
}

// Neither the crosshair nor the published values change here; hideCrosshair handles those and
// leaves the cursor flags alone, so one does not replace the other.
void ChartHoverState::leave(const Sink& sink)
{
    if (clearCursors())
        sink.unsetCursor();
    leaveDrawing(sink);
}

} // namespace veltrane
