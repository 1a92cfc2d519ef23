/*
 * Averages the typical price by volume from an anchor bar onwards, derives deviation bands around
 * it and draws both over the closes. compute() takes closes and bands from the same bars, using
 * the distance that readParams() last read from the spin box. The status line and the chart work
 * from those stored results and calculate no averages of their own. How far the latest close lies
 * from the average, counted in deviations, picks the word and colour of the header.
 */
#include "panels/technicals/AnchoredVwapWindow.h"
#include "ui/dense/DenseFormats.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"

#include <QPainter>
#include <QPolygonF>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace veltrane {

// Three running sums give the mean and deviation in one pass, so an entry depends only on bars
// from the anchor up to itself. Typical prices of 10 with volume 1 and 13 with volume 2 give a
// mean of 36 / 3 = 12, a variance of 438 / 3 - 144 = 2 and a sigma of about 1.41.
AnchoredVwap anchoredVwap(const std::vector<EngineBar>& bars, int barsBack)
{
    AnchoredVwap out;
    const int n = static_cast<int>(bars.size());
    for (std::vector<double>* series : {&out.vwap, &out.upper1, &out.lower1, &out.upper2, &out.lower2})
        series->assign(bars.size(), 0.0);
    // With 200 bars and barsBack 100 the anchor is index 99, so 101 bars are averaged; with 60
    // bars it is held at 0.
    out.anchor = std::max(n - barsBack - 1, 0);
    double weights = 0;
    double weightedPrice = 0;
    double weightedSquare = 0;
    for (int i = out.anchor; i < n; ++i) {
        const EngineBar& bar = bars[static_cast<size_t>(i)];
        const double p = (bar.high + bar.low + bar.close) / 3;
        // A bar without volume still counts, as one unit.
        const double w = std::max(bar.volume, 1.0);
        weights += w;
        weightedPrice += w * p;
        weightedSquare += w * p * p;
        const double mean = weightedPrice / weights;
        // Rounding can leave the variance of near-equal prices slightly below zero, and the square
        // root would then be NaN.
        const double sigma = std::sqrt(std::max(0.0, weightedSquare / weights - mean * mean));
        const auto k = static_cast<size_t>(i);
        out.vwap[k] = mean;
        out.upper1[k] = mean + sigma;
        out.lower1[k] = mean - sigma;
        out.upper2[k] = mean + 2 * sigma;
        out.lower2[k] = mean - 2 * sigma;
    }
    return out;
}

// Both limits are strict: exactly 1.5 or -1.5 still reads AT VWAP, as does the 0 that zScore()
// gives for a flat window.
ColouredWord anchoredVwapVerdict(double z)
{
    if (z > 1.5)
        return {QStringLiteral("ABOVE"), AnalysisRole::Blue};
    if (z < -1.5)
        return {QStringLiteral("BELOW"), AnalysisRole::Red};
    return {QStringLiteral("AT VWAP"), AnalysisRole::Magenta};
}

AnchoredVwapWindow::AnchoredVwapWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent)
    : BarAnalysisPanel(engine, parent, QSize(640, 440))
{
    anchorBox = addSpinBox(QStringLiteral("ANCHOR"), 5, 240, 100, 60);
    anchorBox->setSingleStep(5);
    finishFrame(bus);
}

void AnchoredVwapWindow::clearResults()
{
    closes_.clear();
    vwap = {};
}

void AnchoredVwapWindow::readParams()
{
    barsBack = anchorBox->value();
}

void AnchoredVwapWindow::compute(const std::vector<EngineBar>& bars)
{
    closes_ = closesOf(bars);
    vwap = anchoredVwap(bars, barsBack);
}

// Recovers sigma as the gap between the first upper band and the mean on the last bar. A close of
// 105, a mean of 100 and an upper band at 102 give 5 / 2 = 2.5, which reads ABOVE. The series must
// not be empty, so callers check hasData() first.
double AnchoredVwapWindow::zScore() const
{
    const double sigma = vwap.upper1.back() - vwap.vwap.back();
    return sigma > 1e-9 ? (closes_.back() - vwap.vwap.back()) / sigma : 0.0;
}

QString AnchoredVwapWindow::statusText() const
{
    if (!hasData())
        return noResultStatus();
    const double sigma = vwap.upper1.back() - vwap.vwap.back();
    const auto number = [](double v) { return QString::number(v, 'f', 2); };
    // The list order has to match placeholders %1 to %6 of the template. The bar count includes
    // the anchor bar itself.
    return anchoredVwapStatusText({symbol(), translate(anchoredVwapVerdict(zScore()).word), number(vwap.vwap.back()),
                                   dense::moneyText(closes_.back() - vwap.vwap.back(), {2, false, false, false}),
                                   number(zScore()), number(sigma)},
                                  static_cast<int>(closes_.size()) - vwap.anchor);
}

void AnchoredVwapWindow::paintContent(QPainter& painter, const QRect& rect)
{
    fillSurface(painter, rect);
    const QColor statusColour =
        hasData() ? analysisColour(anchoredVwapVerdict(zScore()).role) : analysisColour(AnalysisRole::Muted);
    const int top = drawHeader(painter, rect, QStringLiteral("ANCHORED VWAP"), statusText(), statusColour);
    const QRect chart(8, top + 8, rect.width() - 16, rect.height() - (top - kToolbarHeight) - 44);
    if (chart.width() < 60 || chart.height() < 60 || closes_.empty()) {
        drawBodyEmptyState(painter, rect, top, awaitingText());
        return;
    }
    const int n = static_cast<int>(closes_.size());
    const int anchor = vwap.anchor;
    double low = *std::min_element(closes_.begin(), closes_.end());
    double high = *std::max_element(closes_.begin(), closes_.end());
    // Band entries before the anchor are 0 and would drag the scale down to zero, so they are
    // passed over.
    for (int i = anchor; i < n; ++i) {
        low = std::min(low, vwap.lower2[static_cast<size_t>(i)]);
        high = std::max(high, vwap.upper2[static_cast<size_t>(i)]);
    }
    widenRange(low, high);
    const double pad = 0.04 * (high - low);
    const PlotFrame plot = plotFrameFor(chart, low - pad, high + pad, 10);
    if (plot.rect.width() < 50 || plot.rect.height() < 50)
        return;
    const QList<double> ticks = beginPlot(painter, plot, true);

    const auto x = [&](int i) { return xFor(plot, i, n); };
    // Walks the upper edge forwards and the lower edge backwards, which gives one polygon that
    // does not cross itself.
    const auto band = [&](const std::vector<double>& upper, const std::vector<double>& lower, int alpha) {
        QPolygonF outline;
        for (int i = anchor; i < n; ++i)
            outline << QPointF(x(i), plot.yFor(upper[static_cast<size_t>(i)]));
        for (int i = n - 1; i >= anchor; --i)
            outline << QPointF(x(i), plot.yFor(lower[static_cast<size_t>(i)]));
        QColor fill = analysisColour(AnalysisRole::Magenta);
        fill.setAlpha(alpha);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPolygon(outline);
    };
    painter.save();
    // The wide band goes first and the narrow one on top, so the area within one sigma carries
    // both tints and looks stronger.
    band(vwap.upper2, vwap.lower2, 26);
    band(vwap.upper1, vwap.lower1, 48);
    const QColor dim = analysisColour(AnalysisRole::Dim);
    painter.setPen(QPen(dim, 1, Qt::DashLine));
    painter.drawLine(QPointF(x(anchor), plot.rect.top()), QPointF(x(anchor), plot.rect.bottom()));
    painter.setFont(uiFont(8, false));
    painter.setPen(dim);
    drawText(painter, QPointF(x(anchor) + 4, plot.rect.top() + 14), translate(QStringLiteral("ANCHOR")));
    const auto segments = [&](const std::vector<double>& values, int from, const QPen& pen) {
        painter.setPen(pen);
        for (int i = std::max(from, 1); i < n; ++i)
            painter.drawLine(QPoint(int(x(i - 1)), int(plot.yFor(values[static_cast<size_t>(i - 1)]))),
                             QPoint(int(x(i)), int(plot.yFor(values[static_cast<size_t>(i)]))));
    };
    segments(closes_, 1, QPen(analysisColour(AnalysisRole::Muted), 1));
    // Starting at anchor + 1 makes the first segment begin on the anchor bar and not on the 0
    // stored before it.
    segments(vwap.vwap, anchor + 1, QPen(analysisColour(AnalysisRole::Text), 1.5));
    painter.setPen(dim);
    drawText(painter, QPointF(plot.rect.left() + 4, plot.rect.bottom() - 4),
                     translate(QStringLiteral("CLOSE muted · AVWAP white · ±1σ/±2σ magenta band")));
    painter.restore();
    endPlot(painter, plot, ticks, 2);
}

// The bar count both chooses the singular or plural template and fills %7. A figure missing from
// the list becomes an empty string through value().
QString anchoredVwapStatusText(const QStringList& figures, int bars)
{
    return translateCountFilled(QStringLiteral("%1 · %2 · AVWAP $%3 · dist $%4 (%5σ) · ±1σ $%6 · %7 bar"),
                                QStringLiteral("%1 · %2 · AVWAP $%3 · dist $%4 (%5σ) · ±1σ $%6 · %7 bars"), bars,
                                {figures.value(0), figures.value(1), figures.value(2), figures.value(3),
                                 figures.value(4), figures.value(5), QString::number(bars)});
}

} // namespace veltrane
