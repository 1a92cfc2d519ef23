/*
 * Turns bars into closes and one oscillator, and paints the two as stacked plots. What differs
 * between oscillators comes from spec_: compute calls its index function, while the status line
 * and its colour call its verdict on the last value. readParams has to run before compute, because
 * the index takes the stored period_ and not the box. Painting works only from the close_ and
 * series_ kept by the last compute.
 */
#include "panels/technicals/PeriodOscillatorPanel.h"

#include "panels/technicals/IndicatorPlot.h"
#include "ui/Translate.h"

#include <QPainter>
#include <QSpinBox>

namespace veltrane {

// The spec is kept by reference and read again on each paint, so it has to outlive the panel; a
// temporary passed here would leave spec_ dangling.
PeriodOscillatorPanel::PeriodOscillatorPanel(const PeriodOscillatorSpec& spec, EngineHandle* engine, SymbolBus* bus,
                                             QWidget* parent)
    : BarAnalysisPanel(engine, parent, spec.minimumSize), spec_(spec)
{
    periodBox_ = addSpinBox(QStringLiteral("PERIOD"), spec_.lowestPeriod, 100, 14);
    finishFrame(bus);
}

void PeriodOscillatorPanel::clearResults()
{
    close_.clear();
    series_.clear();
}

void PeriodOscillatorPanel::readParams()
{
    period_ = periodBox_->value();
}

void PeriodOscillatorPanel::compute(const std::vector<EngineBar>& bars)
{
    close_ = closesOf(bars);
    series_ = spec_.index(bars, period_);
}

QString PeriodOscillatorPanel::statusText() const
{
    // back() is undefined on an empty vector, hence the test first; paintContent makes the same
    // one before it picks the status colour.
    if (series_.empty())
        return noResultStatus();
    const double last = series_.back();
    // The four strings go in through one arg() call, so a percent sign and digit inside the symbol
    // are not taken for another placeholder.
    return QString::fromUtf8(spec_.statusFormat)
        .arg(symbol(), translate(spec_.verdict(last).word), QString::number(period_), QString::number(last, 'f', 1));
}

void PeriodOscillatorPanel::paintContent(QPainter& painter, const QRect& rect)
{
    fillSurface(painter, rect);
    const QColor statusColour =
        series_.empty() ? analysisColour(AnalysisRole::Muted) : analysisColour(spec_.verdict(series_.back()).role);
    const int bodyTop = drawHeader(painter, rect, QString::fromUtf8(spec_.title), statusText(), statusColour);
    if (close_.empty()) {
        drawBodyEmptyState(painter, rect, bodyTop, awaitingText());
        return;
    }
    const StackedBoxes boxes = stackedBoxes(rect, bodyTop, 2, 5, 0, spec_.shareSlack);
    if (!boxes.fits)
        return;
    const PlotFrame prices = plotFrameFor(boxes.upper, {&close_}, spec_.plotBelowPx);
    const PlotFrame oscillator = plotFrameFor(boxes.lower, spec_.low, spec_.high, spec_.plotBelowPx);
    if (plotTooNarrow(prices))
        return;

    const QList<double> ticks = beginPlot(painter, prices);
    drawSeries(painter, prices, close_, analysisColour(AnalysisRole::Muted), 1.0);
    drawCaption(painter, prices, QStringLiteral("CLOSE"));
    endPlot(painter, prices, ticks, 2);

    painter.fillRect(oscillator.rect, kFixedPlotFill);
    for (const OscillatorBand& band : spec_.bands)
        drawLevelBand(painter, oscillator, band.top, band.bottom, band.role);
    drawDashedLevels(painter, oscillator, spec_.dashedLevels);
    drawSeries(painter, oscillator, withLeadHidden(series_, period_), analysisColour(AnalysisRole::Text), 1.5);
    drawCaption(painter, oscillator, translate(QString::fromUtf8(spec_.caption)));
    endPlot(painter, oscillator, spec_.ticks, spec_.tickDecimals);
}

} // namespace veltrane
