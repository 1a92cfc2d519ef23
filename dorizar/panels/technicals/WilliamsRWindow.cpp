/*
 * Turns bars into a percent-R series and a coloured verdict and hands both, with the plot's scale,
 * bands and ticks, to the shared oscillator panel as function pointers in one constant spec. The
 * window class adds no computing of its own.
 */
#include "panels/technicals/WilliamsRWindow.h"

#include <algorithm>

namespace veltrane {
namespace {

const PeriodOscillatorSpec kWilliamsRSpec{
    .title = "WILLIAMS %R",
    .minimumSize = {640, 440},
    .lowestPeriod = 3,
    .index = &williamsPercentR,
    .verdict = &williamsVerdict,
    .statusFormat = "%1 · %R(%3) · %2 · %4",
    .low = -100.0,
    .high = 0.0,
    .bands = {{0, -20, AnalysisRole::Red}, {-80, -100, AnalysisRole::Blue}},
    .dashedLevels = {-20.0, -50.0, -80.0},
    .ticks = {0.0, -20.0, -50.0, -80.0, -100.0},
    .tickDecimals = 0,
    .caption = "%R white · OB/OS zones -20/-80 red/blue",
    .shareSlack = 20,
    .plotBelowPx = 10,
};

} // namespace

std::vector<double> williamsPercentR(const std::vector<EngineBar>& bars, int period)
{
    const int n = static_cast<int>(bars.size());
    std::vector<double> out(bars.size(), 0.0);
    // Starting at 1 or later keeps a period of 0 or less from indexing from the front; with no
    // more bars than the period the result stays all 0.
    for (int i = std::max(period, 1); i < n; ++i) {
        const HighLow window = highLowEndingAt(bars, i, period);
        const double range = window.high - window.low;
        // With a high of 110, a low of 90 and a close of 105 this gives 5 * -100 / 20 = -25. A
        // window without height would divide by zero and takes the middle, -50.
        out[static_cast<size_t>(i)] = range > 1e-9 ? (window.high - bars[static_cast<size_t>(i)].close) * -100.0 / range : -50.0;
    }
    return out;
}

ColouredWord williamsVerdict(double r)
{
    // Both bounds are strict, so -20 and -80 themselves are mid-zone.
    if (r > -20)
        return {QStringLiteral("OVERBOUGHT"), AnalysisRole::Red};
    if (r < -80)
        return {QStringLiteral("OVERSOLD"), AnalysisRole::Blue};
    return {QStringLiteral("MID-ZONE"), AnalysisRole::Magenta};
}

WilliamsRWindow::WilliamsRWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent)
    : PeriodOscillatorPanel(kWilliamsRSpec, engine, bus, parent)
{
}

} // namespace veltrane
