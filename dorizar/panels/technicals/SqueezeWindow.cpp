/*
 * Finds the stretches where the Bollinger band lies inside the Keltner channel and measures the
 * momentum that goes with them. squeezeSeries makes one entry per bar, squeezeReadout condenses
 * the last entries into words and a colour, and the window stores the series once and draws from
 * it. The series share the index of the closes, and their first `period` entries are fillers, so
 * the code that draws bands and bars starts at `period`.
 */
#include "panels/technicals/SqueezeWindow.h"

#include "ui/Translate.h"

#include <QPainter>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace veltrane {

// Each series is as long as the bars, with 0 or false where no value exists yet. With a period of
// 20 the first real entry is index 20, and 20 bars or fewer leave nothing but fillers. A period
// below 1 is treated as 1, which keeps the divisions valid.
SqueezeSeries squeezeSeries(const std::vector<EngineBar>& bars, int period)
{
    const int n = static_cast<int>(bars.size());
    const int p = std::max(period, 1);
    SqueezeSeries out;
    for (std::vector<double>* series :
         {&out.bollingerUpper, &out.bollingerLower, &out.keltnerUpper, &out.keltnerLower, &out.momentum})
        series->assign(bars.size(), 0.0);
    out.squeeze.assign(bars.size(), false);
    if (n <= p)
        return out;

    // The average is seeded with the first close and needs time to forget it: at period 20 alpha
    // is 2/21, and the seed still weighs about 13.5% at index 20, the first one used.
    const double alpha = 2.0 / (p + 1);
    std::vector<double> ema(bars.size());
    ema[0] = bars[0].close;
    for (int i = 1; i < n; ++i)
        ema[static_cast<size_t>(i)] = (1 - alpha) * ema[static_cast<size_t>(i - 1)] + alpha * bars[static_cast<size_t>(i)].close;
    // The first value is the plain mean of the true ranges of bars 1 to p; bar 0 is skipped
    // because it has no bar before it. After that each bar moves the value by 1/p, so at period 20
    // it keeps 95% and takes in 5%.
    std::vector<double> atr(bars.size(), 0.0);
    double firstSum = 0;
    for (int i = 1; i <= p; ++i)
        firstSum += barTrueRange(bars, static_cast<size_t>(i));
    atr[static_cast<size_t>(p)] = firstSum / p;
    for (int j = p + 1; j < n; ++j)
        atr[static_cast<size_t>(j)] = ((p - 1) * atr[static_cast<size_t>(j - 1)] + barTrueRange(bars, static_cast<size_t>(j))) / p;

    for (int k = p; k < n; ++k) {
        const auto at = static_cast<size_t>(k);
        double sum = 0;
        double squares = 0;
        for (int j = k - p + 1; j <= k; ++j) {
            const double c = bars[static_cast<size_t>(j)].close;
            sum += c;
            squares += c * c;
        }
        const double mean = sum / p;
        // Population deviation from running sums: closes 1 and 3 give a mean of 2, squares / p of
        // 5 and a deviation of 1, so the band is 0 to 4. Rounding can push the difference slightly
        // below zero when the closes are equal, and the clamp keeps sqrt from returning NaN.
        const double sd = std::sqrt(std::max(0.0, squares / p - mean * mean));
        out.bollingerUpper[at] = mean + 2 * sd;
        out.bollingerLower[at] = mean - 2 * sd;
        out.keltnerUpper[at] = ema[at] + 1.5 * atr[at];
        out.keltnerLower[at] = ema[at] - 1.5 * atr[at];
        // Both sides are tested because the centres differ, a simple mean for one and an
        // exponential one for the other. Edges that merely touch do not count as a squeeze.
        out.squeeze[at] = out.keltnerUpper[at] > out.bollingerUpper[at] && out.keltnerLower[at] < out.bollingerLower[at];
        const HighLow window = highLowEndingAt(bars, k, p);
        // Distance of the close from the average of the window's midpoint and its mean: with high
        // 110, low 100, mean 104 and close 108 it is 108 - 104.5 = 3.5.
        out.momentum[at] = bars[at].close - ((window.high + window.low) / 2 + mean) / 2;
    }
    return out;
}

SqueezeReadout squeezeReadout(const SqueezeSeries& series)
{
    SqueezeReadout out;
    const size_t n = series.squeeze.size();
    if (n < 2)
        return out;
    // Counts back from the newest bar to the first one without a squeeze, so the run is 0 when the
    // last bar has none. The index is compared before it is decremented, which ends the loop at
    // the front without reading past it.
    for (size_t i = n; i-- > 0 && series.squeeze[i];)
        ++out.run;
    const double m = series.momentum[n - 1];
    const double previous = series.momentum[n - 2];
    // Rising means moving away from zero on either side: from -1 to -2 reads "rising −". An
    // unchanged value counts as waning.
    if (m > 0 && m > previous)
        out.momentumWord = translate(QStringLiteral("rising +"));
    else if (m > 0)
        out.momentumWord = translate(QStringLiteral("waning +"));
    else if (m < 0 && m < previous)
        out.momentumWord = translate(QStringLiteral("rising −"));
    else
        out.momentumWord = translate(QStringLiteral("waning −"));
    // An active squeeze takes the colour whatever the momentum does; only without one does the
    // sign of the momentum choose it.
    if (series.squeeze[n - 1]) {
        out.squeezeWord = squeezeOnText(out.run);
        out.role = AnalysisRole::Magenta;
    } else {
        out.squeezeWord = translate(QStringLiteral("SQUEEZE OFF"));
        out.role = m >= 0 ? AnalysisRole::Blue : AnalysisRole::Red;
    }
    return out;
}

SqueezeWindow::SqueezeWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent)
    : BarAnalysisPanel(engine, parent, QSize(640, 480))
{
    periodBox = addSpinBox(QStringLiteral("PERIOD"), 5, 60, 20);
    finishFrame(bus);
}

// An empty close is the sign for "no result" in the status and the painting, so it has to be
// cleared together with the series.
void SqueezeWindow::clearResults()
{
    close.clear();
    squeeze = {};
}

void SqueezeWindow::readParams()
{
    period = periodBox->value();
}

void SqueezeWindow::compute(const std::vector<EngineBar>& bars)
{
    close = closesOf(bars);
    squeeze = squeezeSeries(bars, period);
}

QString SqueezeWindow::statusText() const
{
    if (close.empty())
        return noResultStatus();
    // The readout is worked out afresh from the stored series; momentum.back() is valid here
    // because compute gives close and momentum the same length.
    const SqueezeReadout readout = squeezeReadout(squeeze);
    return translate(QStringLiteral("%1 · %2 · mom %3 %4 · BB 2σ/%5 ⊂ KC 1.5×ATR(%6)"))
        .arg(symbol(), readout.squeezeWord, QString::number(squeeze.momentum.back(), 'f', 3), readout.momentumWord,
             QString::number(period), QString::number(period));
}

void SqueezeWindow::paintContent(QPainter& painter, const QRect& rect)
{
    fillSurface(painter, rect);
    const QColor statusColour =
        close.empty() ? analysisColour(AnalysisRole::Muted) : analysisColour(squeezeReadout(squeeze).role);
    const int bodyTop = drawHeader(painter, rect, QStringLiteral("SQUEEZE"), statusText(), statusColour);
    if (close.empty()) {
        drawBodyEmptyState(painter, rect, bodyTop, awaitingText());
        return;
    }
    const StackedBoxes boxes = stackedBoxes(rect, bodyTop, 2, 3);
    if (!boxes.fits || boxes.upper.height() < 50)
        return;

    const int n = static_cast<int>(close.size());
    // Needs more closes than the period. The scan starts here because the filler zeros before it
    // would drag the low end of the price scale down to 0.
    double low = close[static_cast<size_t>(period)];
    double high = low;
    // Starting both ends at 0 keeps the zero line inside the scale even when all the momentum has
    // one sign.
    double momentumLow = 0;
    double momentumHigh = 0;
    for (int k = period; k < n; ++k) {
        const auto at = static_cast<size_t>(k);
        low = std::min({low, close[at], squeeze.bollingerLower[at], squeeze.keltnerLower[at]});
        high = std::max({high, close[at], squeeze.bollingerUpper[at], squeeze.keltnerUpper[at]});
        momentumLow = std::min(momentumLow, squeeze.momentum[at]);
        momentumHigh = std::max(momentumHigh, squeeze.momentum[at]);
    }
    // Momentum that is 0 throughout would leave a scale without height, so it becomes -1 to 1.
    if (momentumHigh - momentumLow < 1e-6) {
        momentumLow -= 1;
        momentumHigh += 1;
    }
    const PlotFrame prices = plotFrameFor(boxes.upper, low, high);
    const PlotFrame momentum = plotFrameFor(boxes.lower, momentumLow, momentumHigh);
    if (prices.rect.width() < 50 || prices.rect.height() < 50)
        return;
    const QList<double> ticks = beginPlot(painter, prices);
    painter.fillRect(momentum.rect, kFixedPlotFill);

    const auto x = [&](PlotFrame const& frame, int i) { return xFor(frame, i, n); };
    QColor shade = analysisColour(AnalysisRole::Magenta);
    shade.setAlpha(30);
    // Painted before the lines so that they stay on top of the shade.
    for (int k = period; k < n; ++k) {
        if (!squeeze.squeeze[static_cast<size_t>(k)])
            continue;
        const double left = x(prices, k);
        // A shaded bar reaches to the next bar's position. The last bar has no next one, its width
        // works out as 0, and the minimum of one pixel keeps it visible.
        const double width = std::max(1.0, x(prices, std::min(k + 1, n - 1)) - left);
        painter.fillRect(QRectF(left, prices.rect.top(), width, prices.rect.height()), shade);
    }
    // Each step joins i - 1 to i, so `from` has to be one past the first valid entry: period + 1
    // for the bands, whose entry before `period` is a filler 0, and 1 for the closes.
    const auto segments = [&](const std::vector<double>& values, int from, const QPen& pen) {
        painter.save();
        painter.setPen(pen);
        for (int i = from; i < n; ++i)
            painter.drawLine(QPoint(int(x(prices, i - 1)), int(prices.yFor(values[static_cast<size_t>(i - 1)]))),
                             QPoint(int(x(prices, i)), int(prices.yFor(values[static_cast<size_t>(i)]))));
        painter.restore();
    };
    const QPen band(analysisColour(AnalysisRole::Muted), 1);
    segments(squeeze.bollingerUpper, period + 1, band);
    segments(squeeze.bollingerLower, period + 1, band);
    const QPen channel(analysisColour(AnalysisRole::Dim), 1, Qt::DashLine);
    segments(squeeze.keltnerUpper, period + 1, channel);
    segments(squeeze.keltnerLower, period + 1, channel);
    segments(close, 1, QPen(analysisColour(AnalysisRole::Text), 1.5));
    drawCaption(painter, prices, translate(QStringLiteral("CLOSE white · BB band · KC dashed · shade = squeeze")));

    // Integer division: 600 pixels over 100 bars give 6, less 1 for the gap, so 5. Crowded plots
    // fall back to one pixel.
    const int barWidth = std::max(1, int(momentum.rect.width()) / n - 1);
    const int zero = int(momentum.yFor(0));
    QColor up = analysisColour(AnalysisRole::Blue);
    QColor down = analysisColour(AnalysisRole::Red);
    up.setAlpha(200);
    down.setAlpha(200);
    for (int k = period; k < n; ++k) {
        const double value = squeeze.momentum[static_cast<size_t>(k)];
        const int top = int(momentum.yFor(value));
        // The rectangle starts at the higher of the zero line and the value, so bars grow up or
        // down from zero; a value on the line still gets one pixel.
        painter.fillRect(QRect(QPoint(int(x(momentum, k)), std::min(zero, top)),
                               QSize(barWidth, std::max(1, std::abs(top - zero)))),
                         value >= 0 ? up : down);
    }
    // Drawn after the bars, which would otherwise cover the line where they meet it.
    painter.save();
    painter.setPen(QPen(analysisColour(AnalysisRole::Dim), 1, Qt::DashLine));
    painter.drawLine(QPointF(momentum.rect.left(), zero), QPointF(momentum.rect.right(), zero));
    painter.restore();
    drawCaption(painter, momentum, translate(QStringLiteral("momentum · blue up / red down")));

    endPlot(painter, prices, ticks, 2);
    drawPlotBackground(painter, momentum.rect);
}

QString squeezeOnText(int bars)
{
    return translateCount(QStringLiteral("SQUEEZE ON · %1 bar"), QStringLiteral("SQUEEZE ON · %1 bars"), bars);
}

} // namespace veltrane
