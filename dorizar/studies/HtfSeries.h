// Higher-timeframe bar sets: buckets of a whole number of chart bars, aligned to the clock,
// so a chart bar only ever reads higher-timeframe bars that are already closed.
#pragma once

#include "studies/Study.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace veltrane::studies {

struct HtfPlan {
    int32_t multiple = 0;
    int64_t interval = 0;     // chart bar interval, bar time units
    int64_t bucketLength = 0; // multiple x interval
    int64_t firstBucket = 0;  // bucket index of the first bar
    bool leadingPartial = false;
    std::string error; // empty: usable
};

struct HtfSeries {
    std::vector<Bar> bars; // one per bucket, oldest first; time = bucket start
    int32_t multiple = 0;
    int64_t bucketLength = 0;
    int64_t barInterval = 0;
    int32_t barSeconds = 0;
    bool lastBucketClosed = false;
    bool leadingBucketDropped = false;
    double tickSize = 0;
    int32_t sessionHour = 0;
    std::string error; // empty: usable
    std::vector<int64_t> bucketOfBar;       // per chart bar, -1 none
    std::vector<int64_t> closedBucketOfBar; // per chart bar: newest bucket certainly closed, -1 none
};

// The chart bar interval: the context's barSeconds in the bars' time unit, else detected.
int64_t barInterval(const StudyContext& context);
// The dominant spacing of the bar times, 0 when the bars have no fixed interval.
int64_t detectBarInterval(const StudyContext& context);
HtfPlan makeHtfPlan(const StudyContext& context, int32_t multiple, int64_t interval);
HtfSeries buildHtfSeries(const StudyContext& context, const HtfPlan& plan);
// "1h", "1D", "5m", "70s", or "x5" without a known bar length.
std::string htfDurationText(const HtfSeries& series);
// Per chart bar, the value of its newest closed bucket; NaN where there is none.
std::vector<double> mapHtfValues(const HtfSeries& series, const std::vector<double>& bucketValues);
// Multiple 5 over a detected interval (self-tests).
HtfSeries buildHtfSeriesFromContext(const StudyContext& context);

// One per engine run: each multiple is planned and aggregated at most once, the interval
// detected at most once. Returned references stay valid for the cache's lifetime.
class HtfCache {
public:
    const HtfPlan& plan(int32_t multiple, const StudyContext& context);
    const HtfSeries& series(int32_t multiple, const StudyContext& context);

private:
    struct Entry {
        HtfPlan plan;
        HtfSeries series;
        bool built = false;
    };
    Entry& entry(int32_t multiple, const StudyContext& context);

    std::map<int32_t, Entry> entries_;
    int64_t interval_ = -1; // -1: not detected yet
};

} // namespace veltrane::studies
