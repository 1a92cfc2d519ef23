/*
 * Fits a straight line to the newest closes and paints it as a channel with a status line. The
 * boxes are copied to plain fields by readParams, compute fills the window of closes and hands it
 * to regressionFitOf, and the text, colour and paint methods derive what they show from that
 * window and the fitted line. An empty window is the sign for "no result": statusText, lastZ and
 * paintContent test it before they use the line.
 */
#include "panels/statistics/RegressionChannelWindow.h"

#include "ui/Translate.h"

#include <QDoubleSpinBox>
#include <QPainter>
#include <QPolygonF>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace veltrane {

// Collects the sums for the least-squares formulas in one pass and the residuals in a second,
// because these need the finished line. For closes 1, 2, 4 the slope is (3·10 − 3·7) / 6 = 1.5 and
// the intercept (7 − 4.5) / 3 = 0.83. The squared residuals add up to 0.167, so sigma is √(0.167 /
// 3) = 0.24 and R² is 1 − 0.167 / 4.667 = 0.96. An empty input returns the all-zero fit.
RegressionFit regressionFitOf(const std::vector<double>& y)
{
    RegressionFit fit;
    const double n = static_cast<double>(y.size());
    if (y.empty())
        return fit;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        const double x = static_cast<double>(i);
        sx += x;
        sy += y[i];
        sxx += x * x;
        sxy += x * y[i];
    }
    // This is zero for a single close, which has no spread in x; the slope is then 0 and the
    // intercept is the close itself.
    const double d = n * sxx - sx * sx;
    fit.slope = std::abs(d) > 1e-12 ? (n * sxy - sx * sy) / d : 0.0;
    fit.intercept = (sy - fit.slope * sx) / n;
    double sse = 0, sst = 0;
    const double mean = sy / n;
    for (size_t i = 0; i < y.size(); ++i) {
        const double residual = y[i] - (fit.slope * static_cast<double>(i) + fit.intercept);
        sse += residual * residual;
        sst += (y[i] - mean) * (y[i] - mean);
    }
    fit.sigma = sse / n > 0 ? std::sqrt(sse / n) : 0.0;
    // A flat series has no variance to explain, so R² is reported as 0 instead of dividing by
    // zero.
    fit.rSquared = sst > 1e-12 ? 1.0 - sse / sst : 0.0;
    return fit;
}

RegressionChannelWindow::RegressionChannelWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent)
    : BarAnalysisPanel(engine, parent, QSize(640, 440))
{
    // The start values 100 and 2.00 repeat the defaults of lookback and k in the class, so change
    // them together.
    lookbackBox = addSpinBox(QStringLiteral("LOOKBACK"), 20, 240, 100, 56);
    lookbackBox->setSingleStep(10);
    widthBox = addDoubleSpinBox(QStringLiteral("K·σ"), 0.50, 5.00, 0.01, 2, 2.00, 56);
    finishFrame(bus);
}

// The boxes are read only here. minimumBars, compute and paintContent use the copies, so one
// result is not computed with one width or length and described with another halfway through an
// edit.
void RegressionChannelWindow::readParams()
{
    lookback = lookbackBox->value();
    k = widthBox->value();
}

void RegressionChannelWindow::compute(const std::vector<EngineBar>& bars)
{
    window.clear();
    // The subtraction is unsigned and would wrap if there were fewer bars than lookback.
    // minimumBars asks for lookback + 1, which keeps the start index at 1 or more.
    for (size_t i = bars.size() - static_cast<size_t>(lookback); i < bars.size(); ++i)
        window.push_back(bars[i].close);
    line = regressionFitOf(window);
}

// Returns the untranslated word; statusText picks its own translated form from the same sign of
// the slope, so the two must agree on the cases.
QString RegressionChannelWindow::directionText() const
{
    if (line.slope > 0)
        return QStringLiteral("UP");
    return line.slope < 0 ? QStringLiteral("DOWN") : QStringLiteral("FLAT");
}

QColor RegressionChannelWindow::directionColour() const
{
    if (line.slope > 0)
        return analysisColour(AnalysisRole::Blue);
    return analysisColour(line.slope < 0 ? AnalysisRole::Red : AnalysisRole::Magenta);
}

// Relates the slope to the mean close of the window, so symbols with different prices can be
// compared: a slope of 0.05 on a mean of 200 is 2.5 bps per bar. A mean of practically zero or
// below gives 0.
double RegressionChannelWindow::slopeBps() const
{
    double mean = 0;
    for (const double close : window)
        mean += close;
    mean = window.empty() ? 0 : mean / static_cast<double>(window.size());
    return mean > 1e-6 ? 10000.0 * line.slope / mean : 0.0;
}

// Signed distance of the newest close from the line's end, in sigmas. With the line ending at 101,
// sigma 1 and a close of 103 the result is 2, which is the upper channel edge when k is 2. The
// floor under sigma avoids a division by zero when all closes lie on the line.
double RegressionChannelWindow::lastZ() const
{
    if (window.empty())
        return 0.0;
    const double last = static_cast<double>(window.size() - 1);
    return (window.back() - (line.slope * last + line.intercept)) / std::max(line.sigma, 1e-9);
}

QString RegressionChannelWindow::statusText() const
{
    if (window.empty())
        return noResultStatus();
    // The slope's word in its own sense: "UP" and "DOWN" also head other things.
    const QString direction = line.slope > 0   ? translateKeyed(QStringLiteral("UP"), QStringLiteral("UP (slope)"))
                              : line.slope < 0 ? translateKeyed(QStringLiteral("DOWN"), QStringLiteral("DOWN (slope)"))
                                               : translateKeyed(QStringLiteral("FLAT"), QStringLiteral("FLAT (no drift)"));
    return regressionStatusText({symbol(), direction, QString::number(slopeBps(), 'f', 1),
                                 QString::number(line.rSquared, 'f', 3), QString::number(lastZ(), 'f', 2)},
                                window.size());
}

void RegressionChannelWindow::paintContent(QPainter& painter, const QRect& rect)
{
    fillSurface(painter, rect);
    const bool data = !window.empty();
    const int bodyTop = drawHeader(painter, rect, QStringLiteral("REGRESSION CHANNEL"), statusText(),
                                   data ? directionColour() : analysisColour(AnalysisRole::Muted));
    if (!data) {
        drawBodyEmptyState(painter, rect, bodyTop, awaitingText());
        return;
    }
    const QRect chart(8, bodyTop + 8, rect.width() - 16, rect.height() - bodyTop - 16);
    if (chart.width() < 60 || chart.height() < 60)
        return;
    const int count = static_cast<int>(window.size());
    const double last = count - 1;
    const double upperEnd = line.slope * last + line.intercept + k * line.sigma;
    const double lowerStart = line.intercept - k * line.sigma;
    double high = std::max(*std::max_element(window.begin(), window.end()), upperEnd);
    double low = std::min(*std::min_element(window.begin(), window.end()), lowerStart);
    // A window without any height would make the price scale divide by zero, so it is given a
    // height of 1.
    if (high - low < 1e-6)
        high = low + 1;
    const double pad = 0.04 * (high - low);
    const PlotFrame frame = plotFrameFor(chart, low - pad, high + pad, 10);
    if (frame.rect.width() < 50 || frame.rect.height() < 50)
        return;
    // The size checks come before this call, so a plot that has been begun also reaches endPlot,
    // which takes these ticks back.
    const QList<double> ticks = beginPlot(painter, frame);
    // Spreads the bar indices so that the first and last are exactly one frame width apart: 240
    // bars over 478 pixels stand 2 pixels apart.
    const auto point = [&](double x, double value) { return QPointF(xFor(frame, 0, count) + x * frame.rect.width() / std::max(last, 1.0), frame.yFor(value)); };

    QColor channel = analysisColour(AnalysisRole::Magenta);
    channel.setAlpha(35);
    const double upperStart = line.intercept + k * line.sigma;
    const double lowerEnd = line.slope * last + line.intercept - k * line.sigma;
    painter.setPen(Qt::NoPen);
    painter.setBrush(channel);
    // The corners run along the upper edge and back along the lower one; another order would make
    // the outline cross itself. The translucent fill goes down first so that the closes and lines
    // stay visible on it.
    painter.drawPolygon(QPolygonF{point(0, upperStart), point(last, upperEnd), point(last, lowerEnd), point(0, lowerStart)});

    painter.setPen(QPen(analysisColour(AnalysisRole::Text), 1.5));
    for (int i = 1; i < count; ++i) {
        const QPointF a = point(i - 1, window[static_cast<size_t>(i - 1)]);
        const QPointF b = point(i, window[static_cast<size_t>(i)]);
        painter.drawLine(QPoint(static_cast<int>(a.x()), static_cast<int>(a.y())),
                         QPoint(static_cast<int>(b.x()), static_cast<int>(b.y())));
    }
    // directionColour would give a flat line the magenta of the channel edges, so a slope of
    // exactly zero is drawn muted.
    const QColor lineColour = line.slope == 0 ? analysisColour(AnalysisRole::Muted) : directionColour();
    painter.setPen(QPen(lineColour, 2));
    painter.drawLine(point(0, line.intercept), point(last, line.slope * last + line.intercept));
    painter.setPen(QPen(analysisColour(AnalysisRole::Magenta), 1, Qt::DashLine));
    painter.drawLine(point(0, upperStart), point(last, upperEnd));
    painter.drawLine(point(0, lowerStart), point(last, lowerEnd));
    drawCaption(painter, frame, translate(QStringLiteral("close white · OLS line · ±k·σ channel")));
    endPlot(painter, frame, ticks, 2);
}

// The figures are taken by position: symbol, direction, slope, R², z. value() yields an empty
// string for a missing entry, so a short list leaves gaps in the text but does not fail. The bar
// count both selects the singular or plural form and fills the last place.
QString regressionStatusText(const QStringList& figures, qsizetype bars)
{
    return translateCountFilled(QStringLiteral("%1 · %2 · %3 bps/bar · R² %4 · %5σ · %6 bar"),
                                QStringLiteral("%1 · %2 · %3 bps/bar · R² %4 · %5σ · %6 bars"), bars,
                                {figures.value(0), figures.value(1), figures.value(2), figures.value(3),
                                 figures.value(4), QString::number(bars)});
}

} // namespace veltrane
