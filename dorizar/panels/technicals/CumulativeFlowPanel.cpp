/*
 * Compares the extremes of price and flow in two neighbouring windows, and draws the two series in
 * one box on separate scales. Nothing is stored here; callers pass in both series.
 */
#include "panels/technicals/CumulativeFlowPanel.h"

#include <algorithm>
#include <cstddef>

namespace veltrane {
namespace {

constexpr size_t kDivergenceWindow = 20;
constexpr size_t kDivergenceBars = 60;

struct WindowRange {
    double low;
    double high;
};

// Covers from up to but not including to. The range must hold a value, because the iterators are
// dereferenced unchecked.
WindowRange rangeOf(const std::vector<double>& values, size_t from, size_t to)
{
    const auto [low, high] = std::minmax_element(values.begin() + static_cast<std::ptrdiff_t>(from),
                                                 values.begin() + static_cast<std::ptrdiff_t>(to));
    return {*low, *high};
}

} // namespace

FlowDivergence flowDivergence(const std::vector<double>& close, const std::vector<double>& flow)
{
    const size_t n = close.size();
    if (n < kDivergenceBars || flow.size() != n)
        return FlowDivergence::TooFewBars;
    // With 60 bars the windows are indexes 20 to 39 and 40 to 59.
    const size_t last = n - kDivergenceWindow;
    const size_t previous = n - 2 * kDivergenceWindow;
    const WindowRange priceNow = rangeOf(close, last, n), pricePrev = rangeOf(close, previous, last);
    const WindowRange flowNow = rangeOf(flow, last, n), flowPrev = rangeOf(flow, previous, last);
    // Tested first, so Bearish wins when both divergences hold. Equal extremes count for neither.
    if (priceNow.high > pricePrev.high && flowNow.high < flowPrev.high)
        return FlowDivergence::Bearish;
    if (priceNow.low < pricePrev.low && flowNow.low > flowPrev.low)
        return FlowDivergence::Bullish;
    return FlowDivergence::InLine;
}

void CumulativeFlowPanel::drawFlowOverCloses(QPainter& painter, const PlotFrame& price,
                                             const std::vector<double>& close, const std::vector<double>& flow)
{
    drawSeries(painter, price, close, analysisColour(AnalysisRole::Muted), 1.0);
    // The copy keeps the box and changes only the value range. The flow must not be empty.
    PlotFrame scale = price;
    const auto [low, high] = std::minmax_element(flow.begin(), flow.end());
    scale.min = *low;
    scale.max = *high;
    if (scale.max - scale.min < 1e-6) {
        scale.min -= 1;
        scale.max += 1;
    }
    drawSeries(painter, scale, flow, analysisColour(AnalysisRole::Text), 1.5);
}

} // namespace veltrane
