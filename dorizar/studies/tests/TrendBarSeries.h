#pragma once

// Bar series the Redav Uravizara tests compute over: closes given one by one, each bar a
// fixed range around its close, a fixed step apart in time.

#include "studies/Study.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace veltrane::testing_support {

inline constexpr int64_t kTrendSeriesStart = 1'700'000'000;

struct TrendSeries {
    int64_t stepSeconds = 120; // no timeframe scaling unless a test asks for it
    double halfRange = 0.5;
    double volume = 100;
    bool splitVolume = false; // buy 60 %, sell 40 % of the volume

    std::vector<studies::Bar> bars(const std::vector<double>& closes) const
    {
        std::vector<studies::Bar> out;
        out.reserve(closes.size());
        double previous = closes.empty() ? 0 : closes.front();
        for (size_t i = 0; i < closes.size(); ++i) {
            studies::Bar bar;
            bar.time = kTrendSeriesStart + int64_t(i) * stepSeconds;
            bar.open = previous;
            bar.close = closes[i];
            bar.high = std::max(bar.open, bar.close) + halfRange;
            bar.low = std::min(bar.open, bar.close) - halfRange;
            bar.altClose = bar.close;
            bar.volume = volume;
            if (splitVolume) {
                bar.buyVolume = volume * 0.6;
                bar.sellVolume = volume * 0.4;
            }
            out.push_back(bar);
            previous = closes[i];
        }
        return out;
    }
};

// `count` closes from `first`, each `step` above the one before.
inline std::vector<double> trendLine(size_t count, double first, double step)
{
    std::vector<double> closes(count);
    for (size_t i = 0; i < count; ++i)
        closes[i] = first + step * double(i);
    return closes;
}

inline void appendCloses(std::vector<double>& closes, const std::vector<double>& more)
{
    closes.insert(closes.end(), more.begin(), more.end());
}

inline studies::StudyContext trendContext(const std::vector<studies::Bar>& bars)
{
    return {.bars = bars.data(), .count = bars.size(), .tickSize = 0.25, .lastBarClosed = true, .sessionHour = 22,
            .barSeconds = 0, .derived = nullptr};
}

} // namespace veltrane::testing_support
