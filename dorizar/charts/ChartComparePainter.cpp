/*
 * Paints a compare symbol over the price plot and as a spread in a pane of its own. Both paint
 * methods go through the same stages: leave if there is nothing to show, put up a notice if data
 * is lacking, clamp the visible bars to the loaded ones, scan them once for an anchor or a value
 * range, then scan again to draw. Values come from the compare state by bar time, so bars of the
 * two symbols are paired by time and not by index. The frame is copied into the painter, but its
 * viewport, plot and theme stay references and must outlive it.
 */
#include "charts/ChartComparePainter.h"

#include "charts/ChartPaint.h"
#include "ui/ArgbColor.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr uint32_t kCompareColour = 0xFFE0479Eu;
constexpr int kCompareNoticeAlpha = 0xE6;
constexpr int kSpreadTitleAlpha = 0xC8;
constexpr int kSpreadNoticeAlpha = 0xC8;
constexpr int kSpreadZeroAlpha = 0x90;
constexpr float kCompareFontSize = 8.0f;
constexpr qreal kCompareStroke = 1.5;

// The one font for both measuring and drawing; if the two differed, the notice box and the
// right-edge limit of the label would no longer fit their text.
SkFont compareFont()
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = kCompareFontSize;
    return font;
}

// The size passed is the count of UTF-8 bytes, not of characters, so a symbol or translation with
// non-ASCII letters is still measured whole.
float compareTextWidth(const SkFont& font, const QByteArray& utf8)
{
    return measureSkText(font, utf8.constData(), size_t(utf8.size()));
}

void drawCompareText(QPainter& painter, const QString& text, float x, float y, uint32_t argb)
{
    const QByteArray utf8 = text.toUtf8();
    drawSkText(&painter, utf8.constData(), x, y, compareFont(), QColor::fromRgba(argb));
}

QPen compareLinePen()
{
    return QPen(QColor::fromRgba(kCompareColour), kCompareStroke);
}

} // namespace

void ChartComparePainter::paintNotice(QPainter& painter, const QString& text) const
{
    const ChartPlotGeometry& plot = frame_.plot;
    const SkFont font = compareFont();
    const float width = compareTextWidth(font, text.toUtf8());
    const float left = plot.left;
    const float bottom = plot.top + plot.height;
    painter.save();
    // The text starts at left + 12, so the box leaves 6 px on both sides: a text 100 px wide runs
    // from left + 12 to left + 112 in a box from left + 6 to left + 118.
    const QRectF box(QPointF(left + 6, bottom - 21), QPointF(left + 18 + width, bottom - 6));
    painter.fillRect(box, QColor::fromRgba(withAlpha(frame_.theme.bgPanel, kCompareNoticeAlpha)));
    QPen outline(QColor::fromRgba(frame_.theme.borderStrong), 1);
    // A cosmetic pen keeps its width of one pixel even if the painter is scaled.
    outline.setCosmetic(true);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    painter.restore();
    drawCompareText(painter, text, left + 12, bottom - 10.5f, withAlpha(kCompareColour, kCompareNoticeAlpha));
}

void ChartComparePainter::paintSpreadNotice(QPainter& painter, const QString& text) const
{
    drawCompareText(painter, text, frame_.plot.left + 6, frame_.spreadTop + frame_.spreadHeight / 2 + 3,
                    withAlpha(frame_.theme.fgDimmed, kSpreadNoticeAlpha));
}

void ChartComparePainter::paintOverlay(QPainter& painter) const
{
    const ChartPlotGeometry& plot = frame_.plot;
    if (!compare_.isActive() || plot.width <= 1 || plot.height <= 1)
        return;
    if (!compare_.hasData()) {
        paintNotice(painter, translate(QStringLiteral("COMPARE: waiting for %1")).arg(compare_.symbol()));
        return;
    }
    const int64_t n = frame_.loadedBars;
    // Written as a negated comparison so that a NaN bound also ends the paint, as an empty or
    // reversed range does.
    if (n <= 0 || frame_.visibleCount <= 0 || !(frame_.high > frame_.low))
        return;
    // The bars drawn are b0 up to but not including b1. With 100 bars loaded, first visible 95 and
    // 20 visible, that is 95 to 99; a view scrolled to bar 150 is pulled back to the last bar, 99.
    const int64_t b0 = std::min(frame_.firstVisible, n - 1);
    const int64_t b1 = std::min(n, b0 + frame_.visibleCount);

    // The anchor is the first bar in view where both symbols have a positive close. Both closes
    // are kept, as they fix the scale of the whole line; scrolling can pick another anchor and so
    // shift the line and its percentage.
    int64_t anchor = -1;
    double ownAtAnchor = 0;
    double compareAtAnchor = 0;
    for (int64_t i = b0; i < b1; ++i) {
        const double own = frame_.ownClose(i);
        if (!(own > 0))
            continue;
        const double c = compare_.closeAt(frame_.rawTime(i));
        if (c > 0) {
            anchor = i;
            ownAtAnchor = own;
            compareAtAnchor = c;
            break;
        }
    }
    if (anchor < 0) {
        paintNotice(painter, translate(QStringLiteral("COMPARE %1: no shared bars in view")).arg(compare_.symbol()));
        return;
    }

    const ChartViewport& vp = frame_.viewport;
    painter.save();
    painter.setClipRect(QRectF(plot.left, plot.top, plot.width, plot.height));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(compareLinePen());
    // Segment by segment: one stroke across the plot rasterises its whole bounding box.
    bool joined = false;
    QPointF last;
    double lastCompare = compareAtAnchor;
    for (int64_t i = anchor; i < b1; ++i) {
        const double c = compare_.closeAt(frame_.rawTime(i));
        if (!(c > 0)) {
            // A bar without a compare close breaks the line, so no segment bridges the gap; a
            // single bar between two gaps leaves no mark.
            joined = false;
            continue;
        }
        // The compare close is scaled by its change since the anchor: with anchor closes of 200
        // (own) and 50 (compare), a later compare close of 55 is drawn at 55 / 50 * 200 = 220. At
        // the anchor the ratio is 1, so the line starts on the chart's own close.
        const QPointF point(vp.barToX(uint64_t(i)), vp.priceToY(c / compareAtAnchor * ownAtAnchor));
        if (joined)
            painter.drawLine(last, point);
        last = point;
        lastCompare = c;
        joined = true;
    }
    // The percentage counts from the anchor bar: 55 against 50 reads +10.00%. The anchor itself
    // passes the loop's test, so the last point and close are set by now.
    const QString label = QString::asprintf("%s %+.2f%%", compare_.symbol().toUtf8().constData(),
                                            (lastCompare / compareAtAnchor - 1.0) * 100.0);
    const float labelWidth = compareTextWidth(compareFont(), label.toUtf8());
    // The label follows the line's last point but stops 4 px short of the plot's right edge: in a
    // plot from 0 to 500, a 60 px label starts at 436 at the furthest.
    const float x = std::min(float(plot.left + plot.width - labelWidth - 4), float(last.x() + 6));
    drawCompareText(painter, label, x, float(last.y() - 5), kCompareColour);
    painter.restore();
}

void ChartComparePainter::paintSpreadPane(QPainter& painter) const
{
    if (!compare_.isSpread() || !compare_.isActive() || frame_.spreadHeight <= 0)
        return;
    const ChartPlotGeometry& plot = frame_.plot;
    const float top = frame_.spreadTop;
    const float height = frame_.spreadHeight;
    const float axisTextX = float(frame_.widgetWidth - kChartPriceAxisWidth + 6);
    painter.save();
    // The background and title come before the data checks, so a notice lands on a cleared pane
    // that already names both symbols.
    painter.fillRect(QRectF(0, top, frame_.widgetWidth, height), QColor::fromRgba(frame_.theme.bg));
    QPen separator(QColor::fromRgba(frame_.theme.borderStrong), 1);
    separator.setCosmetic(true);
    painter.setPen(separator);
    // The half pixel puts the one-pixel line on the middle of a pixel row instead of across two: a
    // top of 300 gives 298.5.
    const qreal separatorY = std::round(top - 2) + 0.5;
    painter.drawLine(QPointF(plot.left, separatorY), QPointF(plot.left + plot.width, separatorY));
    painter.restore();
    drawCompareText(painter, translate(QStringLiteral("%1-%2 SPREAD")).arg(frame_.chartSymbol.toUpper(), compare_.symbol()),
                    plot.left + 6, top + 10, withAlpha(kCompareColour, kSpreadTitleAlpha));

    if (!compare_.hasData()) {
        paintSpreadNotice(painter, translate(QStringLiteral("waiting for %1")).arg(compare_.symbol()));
        return;
    }
    const int64_t n = frame_.loadedBars;
    if (n <= 0 || frame_.visibleCount <= 0) {
        paintSpreadNotice(painter, translate(QStringLiteral("waiting for %1")).arg(frame_.chartSymbol.toUpper()));
        return;
    }
    const int64_t b0 = std::min(frame_.firstVisible, n - 1);
    const int64_t b1 = std::min(n, b0 + frame_.visibleCount);
    const auto spreadAt = [&](int64_t i) {
        return compare_.spreadAt(frame_.ownClose(i), frame_.rawTime(i));
    };
    // The range starts inside out, low at +infinity and high at -infinity. If no bar yields a
    // spread it stays so, and the low <= high test below tells that apart from a flat spread,
    // where both are equal.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (int64_t i = b0; i < b1; ++i) {
        const double s = spreadAt(i);
        if (std::isnan(s))
            continue;
        low = std::min(low, s);
        high = std::max(high, s);
    }
    if (!(low <= high)) {
        paintSpreadNotice(painter, translate(QStringLiteral("no shared bars in view")));
        return;
    }
    const ChartSpreadScale scale = ChartCompareState::spreadScale(low, high);
    // Larger spreads lie higher. Spreads from 0 to 10 give a scale from 11 down to -1, a span of
    // 12; in a pane 60 px high, 5 is drawn (11 - 5) / 12 * 60 = 30 px below its top.
    const auto yOf = [&](double v) { return float(top + (scale.top - v) / scale.span * height); };

    // The padded scale is tested, not the spreads: 0 to 10 shows the zero line because the bottom
    // is -1, while 2 to 10 has its bottom at 1.2 and shows none.
    if (scale.bottom < 0 && 0 < scale.top) {
        const float zeroY = yOf(0);
        painter.save();
        QPen dashed(QColor::fromRgba(withAlpha(frame_.theme.fgDimmed, kSpreadZeroAlpha)), 1);
        dashed.setCosmetic(true);
        dashed.setDashPattern(dashEffect3x3());
        painter.setPen(dashed);
        const qreal lineY = std::round(zeroY) + 0.5;
        painter.drawLine(QPointF(plot.left, lineY), QPointF(plot.left + plot.width, lineY));
        painter.restore();
        drawCompareText(painter, QStringLiteral("0"), axisTextX, zeroY + 3, frame_.theme.fgDimmed);
    }

    const ChartViewport& vp = frame_.viewport;
    painter.save();
    painter.setClipRect(QRectF(plot.left, top, plot.width, height));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(compareLinePen());
    bool joined = false;
    bool drawn = false;
    QPointF previous;
    double lastSpread = 0;
    for (int64_t i = b0; i < b1; ++i) {
        const double s = spreadAt(i);
        if (std::isnan(s)) {
            joined = false;
            continue;
        }
        const QPointF point(vp.barToX(uint64_t(i)), yOf(s));
        if (joined)
            painter.drawLine(previous, point);
        previous = point;
        joined = true;
        drawn = true;
        lastSpread = s;
    }
    // Restored before the value is written, as the clip to the plot would cut off text in the
    // price axis.
    painter.restore();
    // The value is that of the last bar in view that has a spread, which need not be the last bar
    // in view.
    if (drawn)
        drawCompareText(painter, QString::asprintf("%+.2f", lastSpread), axisTextX, yOf(lastSpread) + 3,
                        kCompareColour);
}

} // namespace veltrane
