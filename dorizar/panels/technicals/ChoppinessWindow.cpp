#include "panels/technicals/ChoppinessWindow.h"

#include "panels/technicals/IndicatorPlot.h"
#include "ui/Translate.h"

#include <QPainter>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace veltrane {

std::vector<double> choppinessIndex(const std::vector<EngineBar>& bars, int period)
{
    const int n = static_cast<int>(bars.size());
    std::vector<double> trueRange(bars.size(), 0.0);
    for (size_t i = 1; i < bars.size(); ++i)
        trueRange[i] = barTrueRange(bars, i);
    std::vector<double> out(bars.size(), 50.0);
    const double logPeriod = std::log10(static_cast<double>(period));
    for (int i = std::max(period, 1); i < n; ++i) {
        double sum = 0;
        for (int j = i - period + 1; j <= i; ++j)
            sum += trueRange[static_cast<size_t>(j)];
        const HighLow window = highLowEndingAt(bars, i, period);
        const double range = window.high - window.low;
        if (range > 1e-9 && sum > 1e-9 && logPeriod > 1e-9)
            out[static_cast<size_t>(i)] = 100.0 * std::log10(sum / range) / logPeriod;
    }
    return out;
}

ColouredWord choppinessVerdict(double c)
{
    if (c < 38.2)
        return {QStringLiteral("STRONG TREND"), AnalysisRole::Blue};
    if (c > 61.8)
        return {QStringLiteral("CHOPPY"), AnalysisRole::Red};
    return {QStringLiteral("TRANSITIONING"), AnalysisRole::Magenta};
}

ChoppinessWindow::ChoppinessWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent)
    : BarAnalysisPanel(engine, parent)
{
    periodBox = addSpinBox(QStringLiteral("PERIOD"), 5, 100, 14);
    finishFrame(bus);
}

void ChoppinessWindow::clearResults()
{
    close.clear();
    chop.clear();
}

void ChoppinessWindow::readParams()
{
    period = periodBox->value();
}

void ChoppinessWindow::compute(const std::vector<EngineBar>& bars)
{
    close = closesOf(bars);
    chop = choppinessIndex(bars, period);
}

QString ChoppinessWindow::statusText() const
{
    if (chop.empty())
        return noResultStatus();
    const double c = chop.back();
    return QStringLiteral("%1 · %2 · CI(%3) = %4")
        .arg(symbol(), choppinessVerdict(c).word, QString::number(period), QString::number(c, 'f', 1));
}

void ChoppinessWindow::paintContent(QPainter& painter, const QRect& rect)
{
    fillSurface(painter, rect);
    const QColor statusColour =
        chop.empty() ? analysisColour(AnalysisRole::Muted) : analysisColour(choppinessVerdict(chop.back()).role);
    const int bodyTop = drawHeader(painter, rect, QStringLiteral("CHOPPINESS"), statusText(), statusColour);
    if (close.empty()) {
        drawBodyEmptyState(painter, rect, bodyTop, awaitingText());
        return;
    }
    const StackedBoxes boxes = stackedBoxes(rect, bodyTop, 2, 5);
    if (!boxes.fits)
        return;
    const PlotFrame prices = plotFrameFor(boxes.upper, {&close});
    const PlotFrame index = plotFrameFor(boxes.lower, 0.0, 100.0);
    if (plotTooNarrow(prices))
        return;

    const QList<double> ticks = beginPlot(painter, prices);
    drawSeries(painter, prices, close, analysisColour(AnalysisRole::Muted), 1.0);
    drawCaption(painter, prices, QStringLiteral("CLOSE"));
    endPlot(painter, prices, ticks, 2);

    painter.fillRect(index.rect, kFixedPlotFill);
    drawLevelBand(painter, index, 100, 61.8, AnalysisRole::Red);
    drawLevelBand(painter, index, 38.2, 0, AnalysisRole::Blue);
    drawDashedLevels(painter, index, {61.8, 38.2});
    drawSeries(painter, index, withLeadHidden(chop, period), analysisColour(AnalysisRole::Text), 1.5);
    drawCaption(painter, index, translate(QStringLiteral("CI · trend band < 38.2 blue · chop band > 61.8 red")));
    endPlot(painter, index, {100.0, 61.8, 38.2, 0.0}, 1);
}

} // namespace veltrane
