/*
 * Computes an index from the ratio of summed true range to window height, and passes that
 * calculation, its verdict and the chart settings to PeriodOscillatorPanel in one constant spec.
 */
#include "panels/technicals/ChoppinessWindow.h"

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

// The bands, dashed levels and ticks repeat the 38.2 and 61.8 limits of choppinessVerdict(), so
// they have to change together.
const PeriodOscillatorSpec kChoppinessSpec{
    .title = "CHOPPINESS",
    .minimumSize = {640, 460},
    .lowestPeriod = 5,
    .index = &choppinessIndex,
    .verdict = &choppinessVerdict,
    .statusFormat = "%1 · %2 · CI(%3) = %4",
    .low = 0.0,
    .high = 100.0,
    .bands = {{100, 61.8, AnalysisRole::Red}, {38.2, 0, AnalysisRole::Blue}},
    .dashedLevels = {61.8, 38.2},
    .ticks = {100.0, 61.8, 38.2, 0.0},
    .tickDecimals = 1,
    .caption = "CI · trend band < 38.2 blue · chop band > 61.8 red",
    .shareSlack = 12,
    .plotBelowPx = 6,
};

} // namespace

std::vector<double> choppinessIndex(const std::vector<EngineBar>& bars, int period)
{
    const int n = static_cast<int>(bars.size());
    std::vector<double> trueRange(bars.size(), 0.0);
    for (size_t i = 1; i < bars.size(); ++i)
        trueRange[i] = barTrueRange(bars, i);
    std::vector<double> out(bars.size(), 50.0);
    const double logPeriod = std::log10(static_cast<double>(period));
    // Starting at index period keeps trueRange[0], which is left at 0, out of the sums: with
    // period 14 the first covers indexes 1 to 14.
    for (int i = std::max(period, 1); i < n; ++i) {
        double sum = 0;
        for (int j = i - period + 1; j <= i; ++j)
            sum += trueRange[static_cast<size_t>(j)];
        const HighLow window = highLowEndingAt(bars, i, period);
        const double range = window.high - window.low;
        // A sum of 40 over a range of 10 with period 14 gives 100 * 0.602 / 1.146, about 52.5.
        // Period 1 has a logarithm of 0 and keeps 50.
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
    : PeriodOscillatorPanel(kChoppinessSpec, engine, bus, parent)
{
}

} // namespace veltrane
