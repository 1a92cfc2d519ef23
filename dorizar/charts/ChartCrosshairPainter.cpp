/*
 * Paints straight from the frame it is handed and keeps nothing between calls, so a caller that
 * needs the hovered bar or the tag's place must hold on to the return values. The crosshair snaps
 * sideways to a bar's centre but follows the pointer exactly in height. Label texts go through the
 * shared label cache, while their wording comes from the caller's functions. The tag's painter
 * asks the same test that callers can ask on their own, so drawing and pressing agree on when it
 * stands.
 */
#include "charts/ChartCrosshairPainter.h"

#include "charts/ChartPaint.h"
#include "ui/ArgbColor.h"
#include "ui/SkiaText.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr int kCrosshairLineAlpha = 0xB0;
constexpr int kLinkedLineAlpha = 0x70;
constexpr float kPriceBoxHalfHeight = 7.0f;
constexpr float kPriceBoxTextInset = 5.0f;
constexpr float kPriceBoxBaselineShift = 3.0f;
constexpr float kTimeBoxPadding = 10.0f;
constexpr float kTimeBoxMinRoom = 12.0f;
constexpr float kTimeBoxTop = 2.0f;
constexpr float kTimeBoxHeight = 14.0f;
constexpr float kTimeBoxBaseline = 13.0f;

constexpr float kLiveTagPadding = 14.0f;
constexpr float kLiveTagHeight = 16.0f;
constexpr float kLiveTagRightGap = 8.0f;
constexpr float kLiveTagBottomGap = 24.0f;
constexpr float kLiveTagTextX = 7.0f;
constexpr float kLiveTagBaseline = 11.0f;
constexpr int kLiveTagFillAlpha = 0x30;
constexpr int kLiveTagOutlineAlpha = 0xA0;

// A cosmetic pen stays one pixel wide under any painter transform, and flat caps keep the dashes
// from growing into their gaps.
QPen crosshairPen(uint32_t argb, const QVector<qreal>& dashes)
{
    QPen pen(QColor::fromRgba(argb), 1.0);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern(dashes);
    return pen;
}

} // namespace

int64_t ChartCrosshairPainter::paintCrosshair(QPainter& painter, const ChartAxesFrame& frame,
                                              ChartLabelCache& labels, int px, int py, const Texts& texts)
{
    // A negative coordinate means no pointer, so this leaves before any geometry is read.
    if (px < 0 || py < 0 || px >= frame.widget.width() || py >= frame.widget.height())
        return -1;
    const ChartPlotGeometry& plot = frame.plot;
    const ChartViewport& viewport = frame.viewport;
    const ChartTheme& theme = frame.look.theme;
    const float left = plot.left;
    const float top = plot.top;
    const float right = left + plot.width;
    const float bottom = top + plot.height;
    const float x = float(px);
    const float y = float(py);
    if (x < left || x > right || y < top || y > bottom || frame.visibleBarCount <= 0)
        return -1;

    // The check above ensures at least one visible bar, so this unsigned subtraction cannot wrap:
    // first bar 400 with 80 in view ends at 479.
    const uint64_t lastVisible = frame.firstVisibleBar + uint64_t(frame.visibleBarCount) - 1;
    const uint64_t index = std::min(lastVisible, viewport.xToBar(x));
    const float centre = viewport.barToX(index);
    const QPen pen = crosshairPen(withAlpha(theme.fgDimmed, kCrosshairLineAlpha), dashEffect4x4());
    // The half pixel puts a one-pixel line on the middle of a pixel column: a centre of 100.3 is
    // drawn at 100.5.
    const qreal lineX = std::round(centre) + 0.5;
    drawAxisLine(painter, QPointF(lineX, top), QPointF(lineX, bottom), pen);
    drawAxisLine(painter, QPointF(left, y + 0.5), QPointF(right, y + 0.5), pen);

    const SkFont font = ChartLabelCache::font(0);
    const float boxLeft = float(frame.widget.width()) - kChartPriceAxisWidth;
    painter.fillRect(QRectF(boxLeft, y - kPriceBoxHalfHeight, kChartPriceAxisWidth, 2 * kPriceBoxHalfHeight),
                     QColor::fromRgba(theme.borderStrong));
    ChartLabelCache::draw(painter, labels.blob(font, 0, texts.price(viewport.yToPrice(y))),
                          boxLeft + kPriceBoxTextInset, y + kPriceBoxBaselineShift, theme.fg);

    // The time is looked up in the loaded bars, so the index is also held to the last of them,
    // apart from the limit of the view.
    const int64_t timeIndex = std::min<int64_t>(int64_t(index), frame.bars.count - 1);
    const ChartLabelBlob& timeLabel = labels.blob(font, 0, texts.time(texts.barTimeMs(timeIndex)));
    // The room asked for exceeds the padding, which keeps the clamp's upper bound above its lower
    // one. A label 60 wide makes a box of 70 and needs a plot wider than 72.
    if (plot.width > timeLabel.width + kTimeBoxMinRoom) {
        const float boxWidth = timeLabel.width + kTimeBoxPadding;
        const float at = std::clamp(centre - boxWidth / 2, left, right - boxWidth);
        painter.fillRect(QRectF(at, bottom + kTimeBoxTop, boxWidth, kTimeBoxHeight),
                         QColor::fromRgba(theme.borderStrong));
        ChartLabelCache::draw(painter, timeLabel, at + kPriceBoxTextInset, bottom + kTimeBoxBaseline, theme.fg);
    }
    // Only the upper end was capped earlier, so the lower end is still tested before the index is
    // reported.
    return index >= frame.firstVisibleBar && index <= lastVisible ? int64_t(index) : -1;
}

// The two sources exclude each other: a linked time turns the fraction off even when no line can
// be placed for it. With the plot starting at 10 and 800 wide, a fraction of 0.25 lands on 210.
void ChartCrosshairPainter::paintLinkedLine(QPainter& painter, const ChartAxesFrame& frame, double fraction,
                                            bool linkedTime, bool pointerOff, const float* timeX)
{
    const ChartPlotGeometry& plot = frame.plot;
    const float left = plot.left;
    const float right = left + plot.width;
    float x = 0;
    if (fraction >= 0 && std::isfinite(fraction) && !linkedTime) {
        x = float(fraction * plot.width + left);
    } else if (linkedTime && pointerOff) {
        // A null position means the linked time has no place here, so nothing is drawn.
        if (timeX == nullptr)
            return;
        x = std::clamp(*timeX, left, right);
    } else {
        return;
    }
    const qreal lineX = std::round(x) + 0.5;
    drawAxisLine(painter, QPointF(lineX, plot.top), QPointF(lineX, plot.top + plot.height),
                 crosshairPen(withAlpha(frame.look.theme.accent, kLinkedLineAlpha), dashEffect3x5()));
}

bool ChartCrosshairPainter::liveTagShown(const ChartAxesFrame& frame)
{
    const int64_t n = frame.bars.count;
    // With 500 bars and 80 in view, a first bar of 400 ends at 480 and shows the tag; from 420 on
    // the sum reaches 500 and hides it.
    return n > 0 && frame.visibleBarCount > 0 && int64_t(frame.firstVisibleBar) + frame.visibleBarCount < n;
}

QRectF ChartCrosshairPainter::paintLiveTag(QPainter& painter, const ChartAxesFrame& frame,
                                           ChartLabelCache& labels, const QString& text)
{
    if (!liveTagShown(frame))
        return {};
    const ChartTheme& theme = frame.look.theme;
    const ChartLabelBlob& label = labels.blob(ChartLabelCache::font(1), 1, text);
    const float w = label.width + kLiveTagPadding;
    const float left = frame.plot.left + frame.plot.width - w - kLiveTagRightGap;
    // The gap is measured to the tag's top, so a height of 16 leaves 8 pixels beneath it, the same
    // as at its right.
    const float top = frame.plot.top + frame.plot.height - kLiveTagBottomGap;
    const QRectF tag(left, top, w, kLiveTagHeight);
    painter.fillRect(tag, QColor::fromRgba(withAlpha(theme.accent, kLiveTagFillAlpha)));
    QPen outline(QColor::fromRgba(withAlpha(theme.accent, kLiveTagOutlineAlpha)), 1.0);
    outline.setCosmetic(true);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(tag);
    ChartLabelCache::draw(painter, label, left + kLiveTagTextX, top + kLiveTagBaseline, theme.accent);
    return tag;
}

} // namespace veltrane
