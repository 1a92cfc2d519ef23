/*
 * Collects the clicks of a drawing being placed and paints what they have made so far. Anchors are
 * stored as price and time, not pixels, and each paint projects them anew through the frame's
 * scales, so they follow a pan or zoom between clicks. The two-click and three-click paths keep
 * separate state, and each empties its own when the last click returns the anchors. The ruler has
 * its own state too: moveMeasure sets its far end, and paintRuler draws it with the texts of
 * rulerTexts.
 */
#include "charts/ChartDrawingPlacement.h"

#include "charts/ChartBuildJob.h"
#include "charts/ChartPaint.h"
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

constexpr int64_t kRulerMinuteMs = 60'000;
constexpr int64_t kRulerHourMs = 3'600'000;
constexpr uint32_t kRulerBoxFill = 0xE60C0C10u;
constexpr uint32_t kAnchorDotRing = 0x66FFFFFFu;
// Bars whose mean range a new GANN keeps as its price per bar.
constexpr int64_t kGannRangeBars = 14;

// A pen dashed in pixels whatever its width (Qt counts dashes in pen widths).
QPen previewPen(uint32_t argb, double width, const QVector<qreal>* dashes)
{
    QPen pen(QColor::fromRgba(argb), width);
    // Flat caps end each dash at its length; square or round ones would reach into the gaps and
    // make short patterns look solid.
    pen.setCapStyle(Qt::FlatCap);
    if (dashes != nullptr) {
        QVector<qreal> pattern = *dashes;
        // Dividing by the width turns pixels into Qt's units: a 4 px dash on a 1.2 px pen becomes
        // 3.33 widths, which strokes as 4 px again. The floor of 0.1 keeps a zero width from
        // dividing by zero.
        for (qreal& length : pattern)
            length /= std::max(width, 0.1);
        pen.setDashPattern(pattern);
    }
    return pen;
}

// Leaves the painter with the ring's pen and no brush, so a caller that goes on drawing has to set
// its own pen again.
void paintAnchorDot(QPainter& painter, const QPointF& at, const ChartTheme& theme)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(withAlpha(theme.accent, 0xF0)));
    painter.drawEllipse(at, 3.2, 3.2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(previewPen(kAnchorDotRing, 1, nullptr));
    painter.drawEllipse(at, 3.2, 3.2);
}

// The inside flag is ignored, so an anchor whose bar has left the view still gets a position and
// its line is still drawn.
QPointF placementAnchorAt(const ChartDrawingFrame& frame, const ChartPlacementPoint& at)
{
    bool inside = false;
    return {frame.timeToX(at.timeMs, inside), frame.viewport.priceToY(at.price)};
}

} // namespace

std::optional<ChartDrawingPlacement::TwoAnchors> ChartDrawingPlacement::clickTwo(Point at)
{
    if (!pending_) {
        pending_ = at;
        return std::nullopt;
    }
    const TwoAnchors anchors{*pending_, at};
    pending_.reset();
    return anchors;
}

// stage_ says which click this is: 0 stores into first_, 1 into second_, and 2 completes the set
// and returns the state to 0 for the next placement.
std::optional<ChartDrawingPlacement::ThreeAnchors> ChartDrawingPlacement::clickThree(Point at)
{
    if (stage_ == 0) {
        first_ = at;
        stage_ = 1;
        return std::nullopt;
    }
    if (stage_ == 1) {
        second_ = at;
        stage_ = 2;
        return std::nullopt;
    }
    const ThreeAnchors anchors{first_, second_, at};
    stage_ = 0;
    first_ = {};
    second_ = {};
    return anchors;
}

std::optional<QPointF> ChartDrawingPlacement::angleAnchor(const ChartDrawingFrame& frame) const
{
    if (!pending_ || frame.empty())
        return std::nullopt;
    bool inside = false;
    return QPointF(frame.timeToX(pending_->timeMs, inside), frame.viewport.priceToY(pending_->price));
}

void ChartDrawingPlacement::moveMeasure(Point to)
{
    if (!measure_.active)
        return;
    measure_.endPrice = to.price;
    measure_.endMs = to.timeMs;
}

// zoneStart_ keeps its value here; beginZone overwrites it at the next press, and paintPreview
// reads it only when told that a zone is being placed.
void ChartDrawingPlacement::clear()
{
    pending_.reset();
    stage_ = 0;
    first_ = {};
    second_ = {};
    measure_ = {};
}

// Holds in the same cases as the first two branches of paintPreview, so a change to one belongs in
// the other.
bool ChartDrawingPlacement::stretches(ChartPlacementShape shape) const
{
    const bool fromFirst = shape == ChartPlacementShape::Line || shape == ChartPlacementShape::Box;
    return (fromFirst && pending_) || (shape == ChartPlacementShape::ThreeAnchors && stage_ >= 1);
}

void ChartDrawingPlacement::paintPreview(QPainter& painter, const ChartDrawingFrame& frame, ChartPlacementShape shape,
                                         bool zonePlacing, const QPointF& point) const
{
    const QRectF& plot = frame.plot;
    const ChartTheme& theme = frame.theme;
    const QPen band = previewPen(withAlpha(theme.accent, 0xC8), 1.2, &dashEffect4x4());
    const bool fromFirst = shape == ChartPlacementShape::Line || shape == ChartPlacementShape::Box;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    // The order of the branches sets the precedence: stored anchors win over a zone drag, and a
    // zone over the plain horizontal line.
    if (fromFirst && pending_) {
        const QPointF anchor = placementAnchorAt(frame, *pending_);
        painter.setPen(band);
        if (shape == ChartPlacementShape::Box)
            painter.drawRect(QRectF(anchor, point).normalized());
        else
            painter.drawLine(anchor, point);
        paintAnchorDot(painter, anchor, theme);
    } else if (shape == ChartPlacementShape::ThreeAnchors && stage_ >= 1) {
        const QPointF first = placementAnchorAt(frame, first_);
        paintAnchorDot(painter, first, theme);
        // With one anchor the band runs from it to the pointer; with two, the first leg is settled
        // and drawn solid, and only the second still moves.
        if (stage_ == 1) {
            painter.setPen(band);
            painter.drawLine(first, point);
        } else {
            const QPointF second = placementAnchorAt(frame, second_);
            painter.setPen(previewPen(withAlpha(theme.accent, 0x90), 1.2, nullptr));
            painter.drawLine(first, second);
            paintAnchorDot(painter, second, theme);
            painter.setPen(band);
            painter.drawLine(second, point);
        }
    } else if (zonePlacing) {
        // The start is held as a price, so its edge moves with the scale while the other edge
        // stays at the pointer's pixel; normalized() lets the drag go up or down.
        const double startY = frame.viewport.priceToY(zoneStart_);
        painter.fillRect(QRectF(QPointF(plot.left(), startY), QPointF(plot.right(), point.y())).normalized(),
                         QColor::fromRgba(withAlpha(theme.accent, 0x1E)));
        painter.setPen(band);
        painter.drawLine(QPointF(plot.left(), startY), QPointF(plot.right(), startY));
        painter.drawLine(QPointF(plot.left(), point.y()), QPointF(plot.right(), point.y()));
        paintAnchorDot(painter, QPointF(plot.center().x(), startY), theme);
    } else if (shape == ChartPlacementShape::Horizontal) {
        painter.setPen(band);
        painter.drawLine(QPointF(plot.left(), point.y()), QPointF(plot.right(), point.y()));
    }
    painter.restore();
}

QStringList ChartDrawingPlacement::rulerTexts(const ChartDrawingFrame& frame) const
{
    const ChartMeasureState& m = measure_;
    bool inside = false;
    const double xA = frame.timeToX(m.startMs, inside);
    const double xB = frame.timeToX(m.endMs, inside);
    const double delta = m.endPrice - m.startPrice;
    // A start price of 0 has no percentage and shows as 0. From 200 to 210 with two decimals the
    // first line reads +10.00  (+5.00%).
    const double percent = m.startPrice != 0 ? delta / m.startPrice * 100 : 0.0;
    const double spacing = frame.barSpacing;
    // Bars are counted from pixels, not from time: ends 120 px apart at 8 px a bar make 15. An
    // unknown spacing gives 0.
    const int bars = spacing > 0 ? int(std::lround(std::abs(xB - xA) / spacing)) : 0;
    const long long s = std::llabs(m.endMs - m.startMs);
    const long long minutes = s / kRulerMinuteMs;
    QString span;
    if (s < kRulerMinuteMs) {
        span = QString::asprintf("%llds", s / 1000);
    } else if (minutes < 60) {
        span = QString::asprintf("%lldm", minutes);
    } else {
        // Hours are not folded into days: 5,400,000 ms is 90 minutes and reads 1h 30m, while two
        // days read 48h 00m.
        const long long hours = s / kRulerHourMs;
        span = QString::asprintf("%lldh %02lldm", hours, minutes - 60 * hours);
    }
    return {QString::asprintf("%+.*f  (%+.2f%%)", frame.decimals, delta, percent),
            translateCount(QStringLiteral("%1 bar  %2"), QStringLiteral("%1 bars  %2"), bars).arg(span)};
}

void ChartDrawingPlacement::paintRuler(QPainter& painter, const ChartDrawingFrame& frame) const
{
    if (!measure_.active)
        return;
    const ChartMeasureState& m = measure_;
    const ChartTheme& theme = frame.theme;
    const QPointF a = placementAnchorAt(frame, {m.startPrice, m.startMs});
    const QPointF b = placementAnchorAt(frame, {m.endPrice, m.endMs});
    const QRectF span = QRectF(a, b).normalized();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(span, QColor::fromRgba(withAlpha(theme.accent, 0x1A)));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(previewPen(withAlpha(theme.accent, 0xD0), 1.2, nullptr));
    painter.drawLine(a, b);
    painter.setPen(previewPen(withAlpha(theme.accent, 0x70), 0.8, &dashEffect2x3()));
    painter.drawRect(span);
    const QColor handle = QColor::fromRgba(withAlpha(theme.accent, 0xC0));
    painter.fillRect(QRectF(a.x() - 3, a.y() - 3, 6, 6), handle);
    painter.fillRect(QRectF(b.x() - 3, b.y() - 3, 6, 6), handle);

    SkFont font;
    font.typeface = monoTypeface();
    font.size = 8.5f;
    const QStringList texts = rulerTexts(frame);
    const QByteArray first = texts.value(0).toUtf8();
    const QByteArray second = texts.value(1).toUtf8();
    const float widest = std::max(measureSkText(font, first.constData(), std::size_t(first.size())),
                                  measureSkText(font, second.constData(), std::size_t(second.size())));
    const double boxWidth = widest + 12;
    const double plotLeft = frame.plot.left();
    const double plotRight = frame.plot.right();
    double x = b.x() + 10;
    // The box flips to the left of the end point when it would pass the plot's right edge: with b
    // at 760, a 90 px box and the edge at 800, 770 + 90 is too far, so x becomes 660.
    if (x + boxWidth > plotRight)
        x = b.x() - boxWidth - 10;
    // The left bound is applied last, so a box wider than the plot starts at the plot's left and
    // runs over on the right.
    x = std::max(plotLeft, std::min(x, plotRight - boxWidth));
    // The box is 28 px high, so bottom minus 30 leaves 2 px below it; in a plot too low for both
    // bounds the top one wins.
    const double y = std::max(frame.plot.top() + 2, std::min(b.y() - 8, frame.plot.bottom() - 30));
    const QRectF box(x, y, boxWidth, 28);
    painter.fillRect(box, QColor::fromRgba(kRulerBoxFill));
    painter.setPen(previewPen(withAlpha(theme.accent, 0x99), 1, nullptr));
    painter.drawRect(box);
    const QColor ink = QColor::fromRgba(withAlpha(theme.accent, 0xF0));
    drawSkText(&painter, first.constData(), float(x + 6), float(y + 12), font, ink);
    drawSkText(&painter, second.constData(), float(x + 6), float(y + 24), font, ink);
    painter.restore();
}

double ChartDrawingPlacement::gannUnit(const ChartDrawingFrame& frame)
{
    const int64_t n = frame.series != nullptr ? int64_t(frame.series->bar_count) : 0;
    if (n > 0) {
        const int64_t inView = frame.visibleCount > 0 ? int64_t(frame.firstVisible) + frame.visibleCount : n;
        // The sum of first and count is one past the last visible bar, hence the final minus 1.
        // With 500 bars, first visible 100 and 50 in view, last is 149 and first below is 136,
        // which makes 14 bars. The clamp keeps the index inside the series when the view reaches
        // past its end.
        const int64_t last = std::clamp<int64_t>(inView, 1, n) - 1;
        const int64_t first = std::max<int64_t>(0, last - kGannRangeBars + 1);
        double sum = 0;
        for (int64_t i = first; i <= last; ++i) {
            const auto bar = chartBarSlots(frame.series->bars[i]);
            sum += bar[chart_slot::kHigh] - bar[chart_slot::kLow];
        }
        // Divides by the bars really summed, which are fewer than 14 near the start of the series.
        // A mean of 0 or a NaN falls through to the view's span.
        const double mean = sum / double(last - first + 1);
        if (std::isfinite(mean) && mean > 0)
            return mean;
    }
    // A range of 100 to 110 over 50 visible bars gives 0.2; without bars the result is 0, which a
    // caller has to expect.
    const int64_t bars = frame.visibleCount > 0 ? frame.visibleCount : frame.viewBars;
    return bars > 0 ? (frame.high - frame.low) / double(bars) : 0.0;
}

} // namespace veltrane
