/*
 * Paints a profit and loss curve from prices, values, spot and break-evens that the caller has
 * already worked out. setCurve stores them and asks for a repaint; paintEvent has geometry check
 * them and derive the scales, then draws the bands, the curve, the markers and the labels in that
 * order. Input that cannot be scaled leads to a hint text in place of a plot.
 */
#include "panels/options/PnlCurveWidget.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

struct PnlCurveColours {
    QColor background, frame, zero, curve, spot, breakeven, profit, loss, label, empty;
};

// Looked up at every paint, so a theme change shows with the next repaint. The bands are about a
// quarter opaque, which lets the zero line drawn before them show through.
PnlCurveColours pnlCurveColours()
{
    const UiPalette& p = uiPalette();
    const bool light = isLightTheme();
    PnlCurveColours c;
    c.background = light ? p.appBackground : QColor(18, 20, 24);
    c.frame = p.hairline;
    c.zero = light ? p.border : QColor(58, 64, 72);
    c.curve = light ? p.textPrimary : QColor(232, 236, 242);
    c.spot = p.accent;
    c.breakeven = QColor(85, 192, 232);
    c.profit = QColor(59, 130, 246, 64);
    c.loss = QColor(204, 85, 85, 64);
    c.label = light ? p.textMuted : QColor(128, 134, 144);
    c.empty = light ? p.textDim : QColor(112, 118, 128);
    return c;
}

QFont pnlCurveFont(const QFont& base, double points)
{
    QFont font = base;
    font.setPointSizeF(points);
    return font;
}

} // namespace

PnlCurveWidget::PnlCurveWidget(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(280);
    setAutoFillBackground(false);
    // Qt no longer clears the widget before painting, so paintEvent has to cover the whole
    // rectangle on every path.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Stores without checking; mismatched lists are caught by geometry at the next paint. The
// break-evens are drawn as given and not compared with the curve.
void PnlCurveWidget::setCurve(const QList<double>& prices, const QList<double>& values, double spot,
                              const QList<double>& breakevens)
{
    prices_ = prices;
    values_ = values;
    spot_ = spot;
    breakevens_ = breakevens;
    update();
}

// Works from its arguments alone. Prices must be in rising order, since the first and last are
// taken as the limits. Each early return leaves before drawable is set.
PnlCurveWidget::Geometry PnlCurveWidget::geometry(const QRectF& rect, const QList<double>& prices,
                                                  const QList<double>& values)
{
    Geometry g;
    if (prices.size() < 2 || values.size() != prices.size())
        return g;
    g.xmin = prices.first();
    g.xmax = prices.last();
    // A grid of one price (a centre strike of 0) has no x scale to draw on.
    if (!(g.xmax > g.xmin))
        return g;
    const auto [minIt, maxIt] = std::minmax_element(values.begin(), values.end());
    // Zero is always brought into the range, so the zero line and the bands' baseline lie inside
    // the plot.
    const double vmin = std::min(*minIt, 0.0);
    const double vmax = std::max(*maxIt, 0.0);
    // A tenth of the span at either end, but at least 1, so an all-zero curve still gets a scale
    // from -1 to 1. Values from -250 to 3750 get a pad of 400 and labels from +4150 down to -650
    // in steps of 1200.
    const double pad = std::max(0.1 * (vmax - vmin), 1.0);
    g.lo = vmin - pad;
    g.hi = vmax + pad;
    if (std::abs(g.hi - g.lo) < 1e-9)
        g.hi = g.lo + 1.0;
    // The margins hold the text: 54 at the left for values, 16 above for the spot, 30 below for
    // break-evens and end prices, 14 at the right.
    g.plot = QRectF(rect.left() + 54, rect.top() + 16, rect.width() - 68, rect.height() - 46);
    for (int i = 0; i < 5; ++i)
        g.valueLabels.append(QString::asprintf("%+.0f", g.lo + (1.0 - 0.25 * i) * (g.hi - g.lo)));
    g.drawable = true;
    return g;
}

// Fills each unbroken run of values on one side of zero as its own polygon; an exact zero belongs
// to neither side. For prices 95, 100, 105, 110 with values -50, 20, 70, -10 the profit band rises
// at 100, passes 20 and 70, and returns to zero at 110. Relies on both lists having equal length,
// which geometry has checked.
void PnlCurveWidget::fillBand(QPainter& painter, const Geometry& g, bool profit, const QColor& colour) const
{
    const qsizetype n = prices_.size();
    const double zeroY = g.yFor(0.0);
    qsizetype i = 0;
    while (i < n) {
        const auto inRun = [&](qsizetype k) { return profit ? values_[k] > 0.0 : values_[k] < 0.0; };
        if (!inRun(i)) {
            ++i;
            continue;
        }
        QPainterPath band;
        band.moveTo(g.xFor(prices_[i]), zeroY);
        qsizetype k = i;
        for (; k < n && inRun(k); ++k)
            band.lineTo(g.xFor(prices_[k]), g.yFor(values_[k]));
        // Ends at the first price after the run, so even a run of one sample has an area; a run
        // reaching the end of the data drops straight down at the last price.
        band.lineTo(g.xFor(prices_[k < n ? k : n - 1]), zeroY);
        band.closeSubpath();
        painter.fillPath(band, colour);
        // At least one past the old i, because the run contains its first sample, so the loop
        // always advances.
        i = k;
    }
}

void PnlCurveWidget::paintEvent(QPaintEvent*)
{
    const PnlCurveColours c = pnlCurveColours();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole = rect();
    painter.fillRect(rect(), c.background);
    painter.setPen(QPen(c.frame, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    // One pixel smaller, because an outline is drawn along the far edges and would otherwise fall
    // outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    const Geometry g = geometry(whole, prices_, values_);
    if (!g.drawable) {
        painter.setPen(c.empty);
        drawText(painter, rect(), Qt::AlignCenter, translate(QStringLiteral("Configure strategy")));
        return;
    }
    const QRectF& plot = g.plot;
    painter.setPen(QPen(c.zero, 1, Qt::DashLine));
    painter.drawLine(QPointF(plot.left(), g.yFor(0.0)), QPointF(plot.right(), g.yFor(0.0)));

    fillBand(painter, g, true, c.profit);
    fillBand(painter, g, false, c.loss);

    QPolygonF curve;
    for (qsizetype i = 0; i < prices_.size(); ++i)
        curve.append(QPointF(g.xFor(prices_[i]), g.yFor(values_[i])));
    painter.setPen(QPen(c.curve, 1.8, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(curve);

    // Kept before any change, so both label sizes derive from the widget's own font.
    const QFont base = painter.font();
    // A spot outside the price range would land beside the plot, so line and label are left out
    // together.
    if (spot_ >= g.xmin && spot_ <= g.xmax) {
        const double x = g.xFor(spot_);
        painter.setPen(QPen(c.spot, 1.2, Qt::DashLine));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setFont(pnlCurveFont(base, 9));
        painter.setPen(c.spot);
        drawText(painter, QRectF(x - 30, plot.top() - 14, 60, 14), Qt::AlignCenter, QString::asprintf("S=%.1f", spot_));
    }
    painter.setFont(pnlCurveFont(base, 8.5));
    for (const double b : breakevens_) {
        if (b < g.xmin || b > g.xmax)
            continue;
        const double x = g.xFor(b);
        painter.setPen(QPen(c.breakeven, 1.2, Qt::DotLine));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(c.breakeven);
        drawText(painter, QRectF(x - 32, plot.bottom() + 2, 64, 14), Qt::AlignCenter, QString::asprintf("BE %.1f", b));
    }
    painter.setPen(c.label);
    for (int i = 0; i < g.valueLabels.size(); ++i) {
        // Must match the formula geometry uses for the label texts, or the numbers would stand at
        // the wrong heights.
        const double v = g.lo + (1.0 - 0.25 * i) * (g.hi - g.lo);
        drawText(painter, QRectF(2, g.yFor(v) - 8, 48, 14), Qt::AlignRight | Qt::AlignVCenter, g.valueLabels[i]);
    }
    // The end prices sit a row below the break-even labels, which can fall close to either end.
    drawText(painter, QRectF(plot.left(), plot.bottom() + 14, 60, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::asprintf("%.1f", prices_.first()));
    drawText(painter, QRectF(plot.right() - 60, plot.bottom() + 14, 60, 14), Qt::AlignRight | Qt::AlignVCenter,
                     QString::asprintf("%.1f", prices_.last()));
}

} // namespace veltrane
