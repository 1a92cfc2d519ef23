// What the next click of a drawing tool will make (a dashed rubber band from the placed
// anchors to the pointer, a zone being dragged, a level under the pointer), the magnet's
// marker, and the measuring ruler with its readout.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartPaint.h"
#include "marketdata/PriceFormat.h"
#include "ui/ArgbColor.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace veltrane {

namespace {

// Paints what the next click of the current tool would make, and the measuring ruler with its
// readout. drawDrawingPreview first settles the target point, from the magnet and then from the
// angle constraint when there is one, and then draws one branch chosen by tool and placement
// stage. Placed anchors are kept as time and price and mapped through the displayed viewport at
// each paint, so they follow scrolling and scaling. measureRulerTexts builds the two lines that
// drawMeasureRuler sizes its box around.
constexpr int kPreviewSelfTestTool = 8;
constexpr int64_t kRulerMinuteMs = 60'000;
constexpr int64_t kRulerHourMs = 3'600'000;
constexpr uint32_t kRulerBoxFill = 0xE60C0C10u;
constexpr uint32_t kAnchorDotRing = 0x66FFFFFFu;

// A pen dashed in pixels whatever its width (Qt counts dashes in pen widths).
QPen previewPen(uint32_t argb, double width, const QVector<qreal>* dashes)
{
    QPen pen(QColor::fromRgba(argb), width);
    // Qt's default square cap would lengthen each dash by half the pen width at both ends and eat
    // into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    if (dashes != nullptr) {
        QVector<qreal> pattern = *dashes;
        // Works on a copy, so the caller's pattern stays in pixels. A length of 4 with a 1.2 pen
        // becomes about 3.33 pen widths, which Qt scales back to 4 pixels. The 0.1 floor avoids
        // dividing by a zero width.
        for (qreal& length : pattern)
            length /= std::max(width, 0.1);
        pen.setDashPattern(pattern);
    }
    return pen;
}

// The two-click tools whose preview joins the first point to the pointer (not Arrow).
bool previewBandsFromFirstPoint(ChartCanvasV3::DrawTool tool)
{
    return tool == ChartCanvasV3::Trendline || tool == ChartCanvasV3::Fib || tool == ChartCanvasV3::RiskReward
        || tool == ChartCanvasV3::Rect || tool == ChartCanvasV3::Vpvr;
}

} // namespace

// True while a placed anchor has a band stretching to the pointer: after the first click of a
// two-click tool, or from stage 1 of Channel and Fork. A zone being dragged and the Horizontal
// line do not count, although drawDrawingPreview paints those too.
bool ChartCanvasV3::placementPreviewStretches() const
{
    const bool twoClick = previewBandsFromFirstPoint(tool_.tool);
    return (twoClick && placement_.pendingFirst())
        || ((tool_.tool == Channel || tool_.tool == Fork) && placement_.stage() >= 1);
}

void ChartCanvasV3::drawAnchorDot(QPainter& painter, const QPointF& at) const
{
    // Fills the disc without a pen, then outlines the same ellipse without a brush, which lays the
    // translucent ring over the edge of the fill. The painter is left with the ring's pen, so a
    // caller must set its own pen before drawing further lines.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(withAlpha(look_.theme.accent, 0xF0)));
    painter.drawEllipse(at, 3.2, 3.2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(previewPen(kAnchorDotRing, 1, nullptr));
    painter.drawEllipse(at, 3.2, 3.2);
}

void ChartCanvasV3::drawDrawingPreview(QPainter& painter)
{
    const QRectF plot(plot_.left, plot_.top, plot_.width, plot_.height);
    const QPointF pointer(hover_.x(), hover_.y());
    const bool toolActive = tool_.tool != Select && int(tool_.tool) != kPreviewSelfTestTool;
    if (!toolActive || frame_.visibleBarCount <= 0 || plot_.height <= 0 || !price_.hasDisplayedRange()
        || !hover_.shown() || pointer.x() < plot.left() || pointer.x() > plot.right()
        || pointer.y() < plot.top() || pointer.y() > plot.bottom()) {
        // The marker is drawn from the snap the magnet remembers, so the snap is dropped once the
        // pointer leaves the plot or no tool is active.
        magnet_.forget();
        return;
    }
    // The snap runs even when the angle constraint then replaces its point. That is why the marker
    // at the end tests both.
    QPointF point = magnetSnap(float(pointer.x()), float(pointer.y())).point;
    const std::optional<DrawingPoint> constrained = constrainDrawAngle(float(pointer.x()), float(pointer.y()));
    if (constrained)
        point = constrained->point;

    const ChartViewport vp = displayedViewport();
    // The inside flag is not used: a band is still drawn when its anchor's time is out of view,
    // from whatever x the mapping returns.
    const auto anchorAt = [&](int64_t timeMs, double price) {
        bool inside = false;
        return QPointF(timeToXClamped(timeMs, vp, inside), vp.priceToY(price));
    };
    const QPen band = previewPen(withAlpha(look_.theme.accent, 0xC8), 1.2, &dashEffect4x4());

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    const bool twoClick = previewBandsFromFirstPoint(tool_.tool);
    if (const std::optional<ChartPlacementPoint>& pending = placement_.pendingFirst(); twoClick && pending) {
        const QPointF anchor = anchorAt(pending->timeMs, pending->price);
        painter.setPen(band);
        // The pointer may be left of or above the anchor, which would give the rectangle a
        // negative width or height without normalizing.
        if (tool_.tool == Rect || tool_.tool == Vpvr)
            painter.drawRect(QRectF(anchor, point).normalized());
        else
            painter.drawLine(anchor, point);
        drawAnchorDot(painter, anchor);
    } else if ((tool_.tool == Channel || tool_.tool == Fork) && placement_.stage() >= 1) {
        const ChartPlacementPoint firstAnchor = placement_.stagePoint(0);
        const QPointF first = anchorAt(firstAnchor.timeMs, firstAnchor.price);
        drawAnchorDot(painter, first);
        // With one anchor the dashed band starts there. From stage 2 the side between the two
        // placed anchors is settled and drawn solid, and the band runs from the second anchor to
        // the pointer.
        if (placement_.stage() == 1) {
            painter.setPen(band);
            painter.drawLine(first, point);
        } else {
            const ChartPlacementPoint secondAnchor = placement_.stagePoint(1);
            const QPointF second = anchorAt(secondAnchor.timeMs, secondAnchor.price);
            painter.setPen(previewPen(withAlpha(look_.theme.accent, 0x90), 1.2, nullptr));
            painter.drawLine(first, second);
            drawAnchorDot(painter, second);
            painter.setPen(band);
            painter.drawLine(second, point);
        }
    } else if (gestureMode == GestureMode::ZonePlacing) {
        // A zone spans the full plot width, so just its start price and the pointer's height
        // count. The edges are drawn as two lines rather than a rectangle, which leaves the sides
        // open, and the dot sits at mid-plot because no time is involved.
        const double startY = vp.priceToY(placement_.zoneStartPrice());
        painter.fillRect(QRectF(QPointF(plot.left(), startY), QPointF(plot.right(), point.y())).normalized(),
                         QColor::fromRgba(withAlpha(look_.theme.accent, 0x1E)));
        painter.setPen(band);
        painter.drawLine(QPointF(plot.left(), startY), QPointF(plot.right(), startY));
        painter.drawLine(QPointF(plot.left(), point.y()), QPointF(plot.right(), point.y()));
        drawAnchorDot(painter, QPointF(plot.center().x(), startY));
    } else if (tool_.tool == Horizontal) {
        // Uses the height of the settled point, not of the raw pointer, so the line shows the
        // snapped price.
        painter.setPen(band);
        painter.drawLine(QPointF(plot.left(), point.y()), QPointF(plot.right(), point.y()));
    }
    // A constrained point always overrides the magnet, so no ring then.
    if (magnet_.snapped() && !constrained) {
        painter.setPen(previewPen(withAlpha(look_.theme.accent, 0xFF), 1.6, nullptr));
        painter.drawEllipse(magnet_.point(), 5.5, 5.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(withAlpha(look_.theme.accent, 0xB0)));
        painter.drawEllipse(magnet_.point(), 1.8, 1.8);
    }
    painter.restore();
}

// Returns two lines: the price change with its percentage, then the bar count with the time span.
// The percentage is relative to the start price, so direction matters: 200 to 205 gives +2.50%,
// while 205 to 200 gives -2.44%. A zero start price gives 0% instead of a division by zero.
QStringList ChartCanvasV3::measureRulerTexts() const
{
    const ChartMeasureState& m = placement_.measure();
    const ChartViewport vp = displayedViewport();
    bool inside = false;
    const double xA = timeToXClamped(m.startMs, vp, inside);
    const double xB = timeToXClamped(m.endMs, vp, inside);
    const double delta = m.endPrice - m.startPrice;
    const double percent = m.startPrice != 0 ? delta / m.startPrice * 100 : 0.0;
    // Bars are counted from pixel distance, not from time. Without a set spacing, the width less
    // 72 is shared among the view's bars: 872 pixels and 100 bars give 8 pixels each, so ends 120
    // pixels apart read as 15 bars. With neither value known the count is 0.
    const double spacing = time_.view().barSpacing > 0 ? double(time_.view().barSpacing)
        : time_.view().barCount > 0                    ? double(width() - 72) / double(time_.view().barCount)
                                                : 0.0;
    const int bars = spacing > 0 ? int(std::lround(std::abs(xB - xA) / spacing)) : 0;
    const long long s = std::llabs(m.endMs - m.startMs);
    const long long minutes = s / kRulerMinuteMs;
    QString span;
    // Units are cut off, not rounded: 59,999 ms reads 59s and 90 minutes reads 1h 30m. Hours are
    // not carried into days, so a day and a quarter reads 30h 00m.
    if (s < kRulerMinuteMs) {
        span = QString::asprintf("%llds", s / 1000);
    } else if (minutes < 60) {
        span = QString::asprintf("%lldm", minutes);
    } else {
        const long long hours = s / kRulerHourMs;
        span = QString::asprintf("%lldh %02lldm", hours, minutes - 60 * hours);
    }
    const int decimals = decimalsForTick(tickSize());
    return {QString::asprintf("%+.*f  (%+.2f%%)", decimals, delta, percent),
            translate(QStringLiteral("%1 bars  %2")).arg(QString::number(bars), span)};
}

void ChartCanvasV3::drawMeasureRuler(QPainter& painter)
{
    if (!placement_.measure().active)
        return;
    const ChartMeasureState& m = placement_.measure();
    const ChartViewport vp = displayedViewport();
    bool inside = false;
    const QPointF a(timeToXClamped(m.startMs, vp, inside), vp.priceToY(m.startPrice));
    const QPointF b(timeToXClamped(m.endMs, vp, inside), vp.priceToY(m.endPrice));
    // Normalized for the fill and the frame only. The points a and b keep their order, because the
    // readout is placed beside the end of the measure.
    const QRectF span = QRectF(a, b).normalized();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(span, QColor::fromRgba(withAlpha(look_.theme.accent, 0x1A)));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(previewPen(withAlpha(look_.theme.accent, 0xD0), 1.2, nullptr));
    painter.drawLine(a, b);
    painter.setPen(previewPen(withAlpha(look_.theme.accent, 0x70), 0.8, &dashEffect2x3()));
    painter.drawRect(span);
    const QColor handle = QColor::fromRgba(withAlpha(look_.theme.accent, 0xC0));
    painter.fillRect(QRectF(a.x() - 3, a.y() - 3, 6, 6), handle);
    painter.fillRect(QRectF(b.x() - 3, b.y() - 3, 6, 6), handle);

    SkFont font;
    font.typeface = monoTypeface();
    font.size = 8.5f;
    const QStringList texts = measureRulerTexts();
    // These arrays must stay alive until the drawSkText calls below, which are given their raw
    // pointers.
    const QByteArray first = texts.value(0).toUtf8();
    const QByteArray second = texts.value(1).toUtf8();
    const float widest = std::max(measureSkText(font, first.constData(), std::size_t(first.size())),
                                  measureSkText(font, second.constData(), std::size_t(second.size())));
    const double boxWidth = widest + 12;
    const double plotLeft = plot_.left;
    const double plotRight = plot_.left + plot_.width;
    // The readout goes 10 pixels right of the end point and flips to its left if it would cross
    // the plot's edge. In a plot from 0 to 800, a box 100 wide at an end x of 750 would reach 860,
    // so it starts at 640.
    double x = b.x() + 10;
    if (x + boxWidth > plotRight)
        x = b.x() - boxWidth - 10;
    // The left bound is applied last, so a box wider than the plot starts at the left edge and
    // runs over on the right. std::clamp would not do here, since it needs its low bound not to
    // exceed its high one.
    x = std::max(plotLeft, std::min(x, plotRight - boxWidth));
    // The 30 is the box height of 28 plus a margin of 2. In a plot from 0 to 400, an end y of 395
    // gives 370, and the box ends at 398.
    const double y = std::max(double(plot_.top) + 2, std::min(b.y() - 8, double(plot_.top + plot_.height) - 30));
    const QRectF box(x, y, boxWidth, 28);
    painter.fillRect(box, QColor::fromRgba(kRulerBoxFill));
    painter.setPen(previewPen(withAlpha(look_.theme.accent, 0x99), 1, nullptr));
    painter.drawRect(box);
    const QColor ink = QColor::fromRgba(withAlpha(look_.theme.accent, 0xF0));
    // The inset of 6 is half of the 12 added to the widest text, which leaves equal margins at
    // both sides of that line.
    drawSkText(&painter, first.constData(), float(x + 6), float(y + 12), font, ink);
    drawSkText(&painter, second.constData(), float(x + 6), float(y + 24), font, ink);
    painter.restore();
}

} // namespace veltrane
