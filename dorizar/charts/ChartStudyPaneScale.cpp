/*
 * Chooses the value range a study pane is drawn over and maps values to y linearly within it. The
 * range comes from one scan of the visible bars, and the scale then keeps it unchanged, so
 * everything drawn in a pane during one paint lines up only if it goes through the same scale.
 */
#include "charts/ChartStudyPaneScale.h"

#include "studies/Study.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr double kStudyMinPaneSpan = 1e-9;

struct Range {
    double low = -1;
    double high = 1;
};

Range paneRangeOf(const studies::StudyOutput& output, int64_t first, int64_t count)
{
    if (output.fixedRange)
        return {output.rangeMin, output.rangeMax};
    if (output.subgraphs.empty())
        return {};
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    bool histogram = false;
    bool negativeHistogram = false;
    for (const studies::Subgraph& line : output.subgraphs) {
        const bool bars = line.style == studies::SubgraphStyle::Histogram;
        histogram = histogram || bars;
        // A series that ends before the window does is left out whole, since indexing it would
        // read past its end. Its histogram style has already been counted above.
        if (int64_t(line.values.size()) < first + count)
            continue;
        for (int64_t i = first; i < first + count; ++i) {
            const double v = line.values[size_t(i)];
            if (!std::isfinite(v))
                continue;
            low = std::min(low, v);
            high = std::max(high, v);
            negativeHistogram = negativeHistogram || (bars && v < 0);
        }
    }
    // Still inverted from the starting infinities, so no finite value was found.
    if (low > high)
        return {};
    if (histogram) {
        if (negativeHistogram) {
            // Values from -2 to 5 give m = 6 and the range -6..6, which puts zero at mid-pane.
            const double m = 1.2 * std::max(std::abs(low), std::abs(high));
            return {-m, m};
        }
        const double top = 1.1 * high;
        return top > 0 ? Range{0, top} : Range{0, 1};
    }
    // Values 10..20 become 9..21. A flat series gets no padding, and the constructor's minimum
    // span then keeps yOf from dividing by zero.
    const double pad = 0.1 * (high - low);
    return {low - pad, high + pad};
}

} // namespace

ChartStudyPaneScale::ChartStudyPaneScale(double low, double high, float top, float height)
    : low_(low), high_(high), span_(std::max(high - low, kStudyMinPaneSpan)), top_(top), height_(height)
{
}

ChartStudyPaneScale ChartStudyPaneScale::of(const studies::StudyOutput& output, int64_t first, int64_t count,
                                            float top, float height)
{
    const Range range = paneRangeOf(output, first, count);
    return ChartStudyPaneScale(range.low, range.high, top, height);
}

double ChartStudyPaneScale::yOf(double value) const
{
    return double(top_ + (high_ - value) / span_ * height_);
}

} // namespace veltrane
