#include "panels/technicals/WilliamsRWindow.h"

#include "panels/technicals/IndicatorPlot.h"
#include "ui/Translate.h"

#include <QPainter>
#include <QSpinBox>

#include <algorithm>

namespace veltrane {

std::vector<double> williamsPercentR(const std::vector<EngineBar>& bars, int period)
{
    const int n = static_cast<int>(bars.size());
    std::vector<double> out(bars.size(), 0.0);
    for (int i = std::max(period, 1); i < n; ++i) {
        const HighLow window = highLowEndingAt(bars, i, period);
        const double range = window.high - window.low;
        out[static_cast<size_t>(i)] = range > 1e-9 ? (window.high - bars[static_cast<size_t>(i)].close) * -100.0 / range : -50.0;
    }
    return out;
}

ColouredWord williamsVerdict(double r)
{
    if (r > -20)
        return {QStringLiteral("OVERBOUGHT"), AnalysisRole::Red};
    if (r < -80)
        return {QStringLiteral("OVERSOLD"), AnalysisRole::Blue};
    return {QStringLiteral("MID-ZONE"), AnalysisRole::Magenta};
}

WilliamsRWindow::WilliamsRWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent)
    : BarAnalysisPanel(engine, parent, QSize(640, 440))
{
    periodBox = addSpinBox(QStringLiteral("PERIOD"), 3, 100, 14);
    finishFrame(bus);
}

void WilliamsRWindow::clearResults()
{
    close.clear();
    percentR.clear();
}

void WilliamsRWindow::readParams()
{
    period = periodBox->value();
}

void WilliamsRWindow::compute(const std::vector<EngineBar>& bars)
{
    close = closesOf(bars);
    percentR = williamsPercentR(bars, period);
}

QString WilliamsRWindow::statusText() const
{
    if (percentR.empty())
        return noResultStatus();
    const double r = percentR.back();
    return QStringLiteral("%1 · %R(%2) · %3 · %4")
        .arg(symbol(), QString::number(period), williamsVerdict(r).word, QString::number(r, 'f', 1));
}

void WilliamsRWindow::paintContent(QPainter& painter, const QRect& rect)
{
    fillSurface(painter, rect);
    const QColor statusColour = percentR.empty() ? analysisColour(AnalysisRole::Muted)
                                                 : analysisColour(williamsVerdict(percentR.back()).role);
    const int bodyTop = drawHeader(painter, rect, QStringLiteral("WILLIAMS %R"), statusText(), statusColour);
    if (close.empty()) {
        drawBodyEmptyState(painter, rect, bodyTop, awaitingText());
        return;
    }
    const int available = rect.height() - bodyTop - 20;
    if (available < 80)
        return;
    const QRect upper(8, bodyTop, rect.width() - 16, available * 2 / 5);
    const QRect lower(8, upper.bottom() + 1 + 8, rect.width() - 16, rect.height() - upper.bottom() - 16);
    if (upper.width() < 60 || lower.height() < 50)
        return;
    const PlotFrame prices = plotFrameFor(upper, {&close}, 10);
    const PlotFrame oscillator = plotFrameFor(lower, -100.0, 0.0, 10);
    if (prices.rect.width() < 50)
        return;

    const QList<double> ticks = beginPlot(painter, prices);
    drawSeries(painter, prices, close, analysisColour(AnalysisRole::Muted), 1.0);
    drawCaption(painter, prices, QStringLiteral("CLOSE"));
    endPlot(painter, prices, ticks, 2);

    painter.fillRect(oscillator.rect, kFixedPlotFill);
    drawLevelBand(painter, oscillator, 0, -20, AnalysisRole::Red);
    drawLevelBand(painter, oscillator, -80, -100, AnalysisRole::Blue);
    drawDashedLevels(painter, oscillator, {-20.0, -50.0, -80.0});
    drawSeries(painter, oscillator, withLeadHidden(percentR, period), analysisColour(AnalysisRole::Text), 1.5);
    drawCaption(painter, oscillator, translate(QStringLiteral("%R white · OB/OS zones -20/-80 red/blue")));
    endPlot(painter, oscillator, {0.0, -20.0, -50.0, -80.0, -100.0}, 0);
}

} // namespace veltrane
