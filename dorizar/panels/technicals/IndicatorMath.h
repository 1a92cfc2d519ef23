// Small pieces the indicator panels share: a verdict word with its colour role, the closes,
// the true range of a bar and the extremes of a run of bars.
#pragma once

#include "panels/statistics/AnalysisColours.h"

#include <veltrane/bars.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrane {

struct ColouredWord {
    QString word;
    AnalysisRole role;
};

// The largest of the bar's own range and its gaps from the previous close; 0 for the first bar.
inline double barTrueRange(const std::vector<EngineBar>& bars, size_t i)
{
    if (i == 0 || i >= bars.size())
        return 0.0;
    const EngineBar& bar = bars[i];
    const double previousClose = bars[i - 1].close;
    return std::max({bar.high - bar.low, std::abs(bar.high - previousClose), std::abs(bar.low - previousClose)});
}

inline std::vector<double> closesOf(const std::vector<EngineBar>& bars)
{
    std::vector<double> out;
    out.reserve(bars.size());
    for (const EngineBar& bar : bars)
        out.push_back(bar.close);
    return out;
}

struct HighLow {
    double high = -1e30;
    double low = 1e30;
};

// Highest high and lowest low of the `period` bars ending at `last` (the bar included).
inline HighLow highLowEndingAt(const std::vector<EngineBar>& bars, int last, int period)
{
    HighLow out;
    for (int j = std::max(0, last - period + 1); j <= last && j < static_cast<int>(bars.size()); ++j) {
        out.high = std::max(out.high, bars[static_cast<size_t>(j)].high);
        out.low = std::min(out.low, bars[static_cast<size_t>(j)].low);
    }
    return out;
}

} // namespace veltrane
