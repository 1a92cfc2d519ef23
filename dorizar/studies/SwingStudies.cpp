#include "studies/SwingStudies.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace veltrane::studies {

namespace {

constexpr int64_t kSwingMinK = 2;
constexpr int64_t kSwingMaxK = 50;
constexpr double kZonesMinMerge = 0.02;
constexpr double kZonesMaxMerge = 1.0;
constexpr double kZonesDefaultMerge = 0.15;
constexpr int64_t kZonesMinCount = 1;
constexpr int64_t kZonesMaxCount = 16;

InputSpec swingPivotBarsSpec()
{
    return {.key = "k",
            .label = "Pivot Bars (k)",
            .defaultValue = {.kind = InputKind::Int, .i = 5},
            .min = double(kSwingMinK),
            .max = double(kSwingMaxK),
            .step = 1};
}

// The bars a finished-bar study may read: a forming last bar is left out.
uint64_t swingUsableBars(const StudyContext& context)
{
    const uint64_t count = barCount(context);
    return (!context.lastBarClosed && count > 0) ? count - 1 : count;
}

void labelSwingPivots(std::vector<SwingPivot>& pivots)
{
    double previousHigh = std::nan("");
    double previousLow = std::nan("");
    for (SwingPivot& pivot : pivots) {
        double& previous = pivot.isHigh ? previousHigh : previousLow;
        if (!std::isnan(previous)) {
            if (previous < pivot.price)
                pivot.label = pivot.isHigh ? 1 : 2;
            else if (previous > pivot.price)
                pivot.label = pivot.isHigh ? 3 : 4;
            else
                pivot.label = pivot.isHigh ? 5 : 6;
        }
        previous = pivot.price;
    }
}

struct SwingActiveLevel {
    bool active = false;
    int64_t bar = 0;
    double price = 0;
};

std::vector<StructureBreak> findStructureBreaks(const StudyContext& context, const std::vector<SwingPivot>& pivots)
{
    std::vector<StructureBreak> breaks;
    const int64_t n = int64_t(swingUsableBars(context));
    SwingActiveLevel high;
    SwingActiveLevel low;
    size_t cursor = 0;
    for (int64_t i = 0; i < n; ++i) {
        while (cursor < pivots.size() && pivots[cursor].confirmBar <= i) {
            const SwingPivot& pivot = pivots[cursor++];
            (pivot.isHigh ? high : low) = {.active = true, .bar = pivot.bar, .price = pivot.price};
        }
        const double close = context.bars[i].close;
        if (high.active && close > high.price) {
            breaks.push_back({.bar = i, .pivotBar = high.bar, .level = high.price, .upward = true});
            high.active = false;
        }
        if (low.active && close < low.price) {
            breaks.push_back({.bar = i, .pivotBar = low.bar, .level = low.price, .upward = false});
            low.active = false;
        }
    }
    return breaks;
}

} // namespace

int32_t pivotBarsInput(const Study& study)
{
    return int32_t(std::clamp<int64_t>(study.inputValue("k").i, kSwingMinK, kSwingMaxK));
}

std::vector<SwingPivot> detectPivots(const StudyContext& context, int32_t k)
{
    std::vector<SwingPivot> pivots;
    if (k < 1)
        return pivots;
    const int64_t n = int64_t(swingUsableBars(context));
    if (n < 2 * int64_t(k) + 1)
        return pivots;
    const Bar* bars = context.bars;
    for (int64_t i = k; i + k < n; ++i) {
        const double high = bars[i].high;
        const double low = bars[i].low;
        // An unreadable price is never a pivot; the comparisons below also fail on NaN.
        bool isHigh = std::isfinite(high);
        bool isLow = std::isfinite(low);
        for (int64_t j = i - k; j <= i + k && (isHigh || isLow); ++j) {
            if (j == i)
                continue;
            if (j < i) {
                isHigh = isHigh && bars[j].high < high;
                isLow = isLow && bars[j].low > low;
            } else {
                isHigh = isHigh && bars[j].high <= high;
                isLow = isLow && bars[j].low >= low;
            }
        }
        if (isHigh)
            pivots.push_back({.bar = i, .confirmBar = i + k, .price = high, .isHigh = true});
        if (isLow)
            pivots.push_back({.bar = i, .confirmBar = i + k, .price = low, .isHigh = false});
    }
    return pivots;
}

const char* swingLabelText(uint8_t label)
{
    static constexpr const char* kTexts[] = {"", "HH", "HL", "LH", "LL", "EQH", "EQL"};
    return label < std::size(kTexts) ? kTexts[label] : "";
}

// -- swing structure --

std::vector<InputSpec> SwingStructureStudy::inputs() const
{
    return {swingPivotBarsSpec()};
}

void SwingStructureStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    out.clear();
    out.ownPane = false;
    pivots = detectPivots(context, pivotBarsInput(*this));
    labelSwingPivots(pivots);
    breaks = findStructureBreaks(context, pivots);
}

std::string SwingStructureStudy::label() const
{
    return "Swings(" + std::to_string(pivotBarsInput(*this)) + ")";
}

// -- support and resistance zones --

std::vector<InputSpec> SrZonesStudy::inputs() const
{
    return {swingPivotBarsSpec(),
            {.key = "merge",
             .label = "Merge Distance (% of price)",
             .defaultValue = {.kind = InputKind::Real, .d = kZonesDefaultMerge},
             .min = kZonesMinMerge,
             .max = kZonesMaxMerge,
             .step = 0.01},
            {.key = "max_zones",
             .label = "Max Zones Drawn",
             .defaultValue = {.kind = InputKind::Int, .i = 8},
             .min = double(kZonesMinCount),
             .max = double(kZonesMaxCount),
             .step = 1}};
}

int32_t SrZonesStudy::maxZones() const
{
    return int32_t(std::clamp<int64_t>(inputValue("max_zones").i, kZonesMinCount, kZonesMaxCount));
}

double SrZonesStudy::mergePercent() const
{
    const double merge = inputValue("merge").d;
    // A NaN would slip through the clamp and read as "nan%" in the legend.
    if (std::isnan(merge))
        return kZonesDefaultMerge;
    return std::clamp(merge, kZonesMinMerge, kZonesMaxMerge);
}

void SrZonesStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    out.clear();
    out.ownPane = false;
    zones.clear();
    const double merge = mergePercent();
    const std::vector<SwingPivot> pivots = detectPivots(context, pivotBarsInput(*this));
    if (pivots.size() < 2)
        return;
    std::vector<double> prices;
    prices.reserve(pivots.size());
    for (const SwingPivot& pivot : pivots)
        prices.push_back(pivot.price);
    std::sort(prices.begin(), prices.end());

    const size_t count = prices.size();
    size_t i = 0;
    while (i + 1 < count) {
        const double anchor = prices[i];
        const double tolerance = std::max(2 * context.tickSize, std::abs(anchor) * merge / 100);
        size_t j = i + 1;
        while (j < count && prices[j] - anchor <= tolerance)
            ++j;
        if (j - i >= 2)
            zones.push_back({.low = anchor, .high = prices[j - 1], .touches = int32_t(j - i)});
        i = j;
    }
    std::stable_sort(zones.begin(), zones.end(), [](const SrZone& a, const SrZone& b) {
        if (a.touches != b.touches)
            return a.touches > b.touches;
        return (a.high - a.low) < (b.high - b.low);
    });
}

std::string SrZonesStudy::label() const
{
    char text[64];
    std::snprintf(text, sizeof text, "S/R Zones(k=%d, %.2f%%)", pivotBarsInput(*this), mergePercent());
    return text;
}

} // namespace veltrane::studies
