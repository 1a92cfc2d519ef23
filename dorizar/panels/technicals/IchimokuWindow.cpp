/*
 * Computes five line series from the bars, some of them shifted in time, and paints them with a
 * shaded cloud and the closes on one shared time axis. The axis is 26 slots longer than the
 * history, which gives the forward-shifted spans room beyond the newest bar. compute fills close
 * and ichimoku together, and the verdict, status text and painter all index the lines by the last
 * close's slot. An empty close means there is no result, and it must be checked before verdict is
 * called.
 */
#include "panels/technicals/IchimokuWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

// Marks a slot without a value. The finite checks in this file look for it, so a gap is not
// mistaken for a price of zero.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Midway between the highest high and lowest low of the window, not an average of closes: a high
// of 110 and a low of 100 give 105 wherever the closes lie.
double midpointEndingAt(const std::vector<EngineBar>& bars, int last, int period)
{
    const HighLow window = highLowEndingAt(bars, last, period);
    return (window.high + window.low) / 2;
}

} // namespace

// With 100 bars each series gets 126 slots. Slots 0 to 99 line up with the bars, and slots 100 to
// 125 can be filled only by the two leading spans.
IchimokuLines ichimokuLines(const std::vector<EngineBar>& bars)
{
    const int n = static_cast<int>(bars.size());
    const int d = IchimokuWindow::kDisplacement;
    const auto slotCount = static_cast<size_t>(n + d);
    IchimokuLines out;
    for (std::vector<double>* series : {&out.tenkan, &out.kijun, &out.spanA, &out.spanB, &out.chikou})
        series->assign(slotCount, kNaN);
    // Starting at period - 1 gives the first value a full window; highLowEndingAt would otherwise
    // shorten the window at the start of the history without saying so.
    for (int i = IchimokuWindow::kConversion - 1; i < n; ++i)
        out.tenkan[static_cast<size_t>(i)] = midpointEndingAt(bars, i, IchimokuWindow::kConversion);
    for (int i = IchimokuWindow::kBase - 1; i < n; ++i)
        out.kijun[static_cast<size_t>(i)] = midpointEndingAt(bars, i, IchimokuWindow::kBase);
    // This has to follow the two loops above, since it averages their results. The value computed
    // from bar i is stored 26 slots later, so bar 99 fills slot 125.
    for (int i = IchimokuWindow::kBase - 1; i < n; ++i) {
        const double t = out.tenkan[static_cast<size_t>(i)];
        const double k = out.kijun[static_cast<size_t>(i)];
        if (std::isfinite(t) && std::isfinite(k))
            out.spanA[static_cast<size_t>(i + d)] = (t + k) / 2;
    }
    for (int i = IchimokuWindow::kSpanB - 1; i < n; ++i)
        out.spanB[static_cast<size_t>(i + d)] = midpointEndingAt(bars, i, IchimokuWindow::kSpanB);
    // The lagging line goes the other way: the close of bar 26 is stored in slot 0, which leaves
    // the newest 26 bar slots without a value.
    for (int i = d; i < n; ++i)
        out.chikou[static_cast<size_t>(i - d)] = bars[static_cast<size_t>(i)].close;
    return out;
}

// The strong verdicts are tested first because their conditions include those of the plain ones.
// Close 105, tenkan 103, kijun 101 and spans 100 and 98 give STRONG BULL; with tenkan at 100 the
// same close is only ABOVE CLOUD. A close exactly on a cloud edge counts as inside.
ColouredWord ichimokuVerdict(double c, double t, double k, double a, double b)
{
    const double top = std::max(a, b);
    const double bottom = std::min(a, b);
    if (c > top && t > k && a > b)
        return {QStringLiteral("STRONG BULL"), AnalysisRole::Blue};
    // Equal spans satisfy the negated test, so a cloud of no thickness can still support the
    // bearish verdict but never the bullish one.
    if (c < bottom && t < k && !(a > b))
        return {QStringLiteral("STRONG BEAR"), AnalysisRole::Red};
    if (c > top)
        return {QStringLiteral("ABOVE CLOUD"), AnalysisRole::Blue};
    if (c < bottom)
        return {QStringLiteral("BELOW CLOUD"), AnalysisRole::Red};
    return {QStringLiteral("IN CLOUD"), AnalysisRole::Magenta};
}

IchimokuWindow::IchimokuWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent)
    : BarAnalysisPanel(engine, parent)
{
    finishFrame(bus);
}

void IchimokuWindow::clearResults()
{
    close.clear();
    ichimoku = {};
}

void IchimokuWindow::compute(const std::vector<EngineBar>& bars)
{
    close = closesOf(bars);
    ichimoku = ichimokuLines(bars);
}

ColouredWord IchimokuWindow::verdict() const
{
    // Needs at least one close, as size() - 1 would wrap round on an empty vector. The spans read
    // here were computed 26 bars earlier; with the minimum of 80 bars that source is bar 53 or
    // later, past the 51 that the 52-bar span needs.
    const size_t last = close.size() - 1;
    return ichimokuVerdict(close[last], ichimoku.tenkan[last], ichimoku.kijun[last], ichimoku.spanA[last],
                           ichimoku.spanB[last]);
}

QString IchimokuWindow::statusText() const
{
    if (close.empty())
        return noResultStatus();
    const size_t last = close.size() - 1;
    const double a = ichimoku.spanA[last];
    const double b = ichimoku.spanB[last];
    const auto number = [](double v) { return QString::number(v, 'f', 2); };
    return translate(QStringLiteral("%1 · %2 · cloud %3 · T %4 K %5 A %6 B %7"))
        .arg(symbol(), translate(verdict().word), a > b ? translate(QStringLiteral("bull")) : translate(QStringLiteral("bear")),
             number(ichimoku.tenkan[last]), number(ichimoku.kijun[last]), number(a), number(b));
}

void IchimokuWindow::paintContent(QPainter& painter, const QRect& rect)
{
    fillSurface(painter, rect);
    const QColor statusColour = close.empty() ? analysisColour(AnalysisRole::Muted) : analysisColour(verdict().role);
    const int bodyTop = drawHeader(painter, rect, QStringLiteral("ICHIMOKU CLOUD"), statusText(), statusColour);
    const QRect box(8, bodyTop, rect.width() - 16, rect.height() - bodyTop - 8);
    if (close.empty() || box.width() < 60 || box.height() < 60) {
        drawBodyEmptyState(painter, rect, bodyTop, awaitingText());
        return;
    }
    const int n = static_cast<int>(close.size());
    const int slotCount = n + kDisplacement;
    double low = *std::min_element(close.begin(), close.end());
    double high = *std::max_element(close.begin(), close.end());
    // The cloud can reach beyond the closes, above all in the slots ahead of the newest bar, so
    // its finite values also stretch the price scale.
    for (int i = kDisplacement; i < slotCount; ++i) {
        for (const double v : {ichimoku.spanA[static_cast<size_t>(i)], ichimoku.spanB[static_cast<size_t>(i)]}) {
            if (std::isfinite(v)) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
    }
    widenRange(low, high);
    const double pad = 0.04 * (high - low);
    const PlotFrame plot = plotFrameFor(box, low - pad, high + pad, 10);
    if (plot.rect.width() < 50 || plot.rect.height() < 50)
        return;
    const QList<double> ticks = beginPlot(painter, plot);

    const auto x = [&](int i) { return xFor(plot, i, slotCount); };
    const std::vector<double>& a = ichimoku.spanA;
    const std::vector<double>& b = ichimoku.spanB;
    painter.save();
    painter.setPen(Qt::NoPen);
    QColor bull = analysisColour(AnalysisRole::Blue);
    QColor bear = analysisColour(AnalysisRole::Red);
    bull.setAlpha(50);
    bear.setAlpha(50);
    // The cloud is built from one four-sided piece per pair of neighbouring slots. A piece is
    // skipped unless all four corners are finite, which leaves out the stretch where span A exists
    // but the longer span B has not yet begun.
    for (int i = kDisplacement; i + 1 < slotCount; ++i) {
        const auto k = static_cast<size_t>(i);
        if (!std::isfinite(a[k]) || !std::isfinite(b[k]) || !std::isfinite(a[k + 1]) || !std::isfinite(b[k + 1]))
            continue;
        const QPolygonF quad({QPointF(x(i), plot.yFor(a[k])), QPointF(x(i + 1), plot.yFor(a[k + 1])),
                              QPointF(x(i + 1), plot.yFor(b[k + 1])), QPointF(x(i), plot.yFor(b[k]))});
        // The left edge decides the colour of the whole piece, so where the spans cross, the
        // change of colour shows from the next slot on.
        painter.setBrush(a[k] > b[k] ? bull : bear);
        painter.drawPolygon(quad);
    }
    painter.restore();

    // drawSeries spaces its points by the series' own length, which is the slot count here.
    drawSeries(painter, plot, a, analysisColour(AnalysisRole::Blue), 1.0);
    drawSeries(painter, plot, b, analysisColour(AnalysisRole::Red), 1.0);
    drawSeries(painter, plot, ichimoku.tenkan, analysisColour(AnalysisRole::Magenta), 1.5);
    drawSeries(painter, plot, ichimoku.kijun, analysisColour(AnalysisRole::Dim), 1.5);
    drawSeries(painter, plot, ichimoku.chikou, analysisColour(AnalysisRole::Muted), 1.0);

    painter.save();
    painter.setPen(QPen(analysisColour(AnalysisRole::Text), 1.5));
    // The closes use the same slot-based x as the lines, so they stop 26 slots short of the right
    // end instead of stretching over the full width.
    for (int i = 1; i < n; ++i)
        painter.drawLine(QPoint(int(x(i - 1)), int(plot.yFor(close[static_cast<size_t>(i - 1)]))),
                         QPoint(int(x(i)), int(plot.yFor(close[static_cast<size_t>(i)]))));
    const double now = x(n - 1);
    painter.setPen(QPen(analysisColour(AnalysisRole::Dim), 1, Qt::DashLine));
    painter.drawLine(QPointF(now, plot.rect.top()), QPointF(now, plot.rect.bottom()));
    painter.setFont(uiFont(8, false));
    drawText(painter, QPointF(now + 4, plot.rect.top() + 14), translate(QStringLiteral("now")));
    drawText(painter, QPointF(plot.rect.left() + 4, plot.rect.top() + 14),
                     translate(QStringLiteral("close white · A/B blue/red · Tenkan magenta · Kijun/Chikou dim")));
    painter.restore();
    endPlot(painter, plot, ticks, 2);
}

} // namespace veltrane
