/*
 * Turns chart bars into higher-timeframe bars in two stages. makeHtfPlan settles the bucket length
 * and whether the first bucket is incomplete; buildHtfSeries then walks the bars once and records,
 * per chart bar, which bucket holds it and which one it may read. mapHtfValues uses that second
 * index to carry bucket values back onto the chart. A failure travels as text in the plan's error,
 * which the series takes over. HtfCache runs both stages on demand and keeps the results by
 * multiple.
 */
#include "studies/HtfSeries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace veltrane::studies {
namespace {

constexpr char kTooNarrow[] = "the higher timeframe has to be at least 2 chart bars wide";
constexpr char kTooFewBars[] = "not enough bars loaded to build a higher timeframe";
constexpr char kNoInterval[] = "these bars have no fixed time interval, so there is no higher timeframe to build from them";
constexpr int64_t kSecondsTimeLimit = 1'000'000'000'000; // times up to this are epoch seconds
constexpr int32_t kSelfTestMultiple = 5;

// Bucket index rounding towards minus infinity, so buckets stay clock-aligned before 1970 too.
int64_t floorDiv(int64_t value, int64_t divisor)
{
    // C++ division truncates towards zero, so a remainder with differing signs needs one step
    // down: -1 / 60 gives 0, but time -1 belongs to bucket -1.
    const int64_t q = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? q - 1 : q;
}

// Distance from the start of the bucket holding `time`; in [0, length) and overflow-free
// even where that start lies outside int64's range.
int64_t offsetInBucket(int64_t time, int64_t length)
{
    // The product may wrap, but unsigned wrapping cancels out in the difference: time -1 with
    // length 60 gives -1 - (-60) = 59.
    return int64_t(uint64_t(time) - uint64_t(floorDiv(time, length)) * uint64_t(length));
}

} // namespace

int64_t barInterval(const StudyContext& context)
{
    const uint64_t n = barCount(context);
    if (context.barSeconds > 0 && n > 0) {
        // The newest bar's time picks the unit: a barSeconds of 60 stays 60 at time 1'700'000'000
        // and becomes 60000 at 1'700'000'000'000.
        const bool seconds = context.bars[n - 1].time <= kSecondsTimeLimit;
        return seconds ? int64_t(context.barSeconds) : int64_t(context.barSeconds) * 1000;
    }
    return detectBarInterval(context);
}

int64_t detectBarInterval(const StudyContext& context)
{
    const uint64_t n = barCount(context);
    if (n < 4)
        return 0;
    std::unordered_map<int64_t, int64_t> histogram;
    int64_t positive = 0;
    for (uint64_t i = 1; i < n; ++i) {
        const int64_t a = context.bars[i - 1].time;
        const int64_t b = context.bars[i].time;
        if (b <= a)
            continue;
        ++positive;
        int64_t diff = 0;
        // A spacing too wide for int64 counts as irregular and can never be the mode.
        if (!__builtin_sub_overflow(b, a, &diff))
            ++histogram[diff];
    }
    if (positive < 3)
        return 0;
    int64_t mode = 0;
    int64_t modeCount = 0;
    for (const auto& [diff, count] : histogram) {
        // On a tie the smaller spacing wins, which keeps the result independent of the hash map's
        // iteration order.
        if (count > modeCount || (count == modeCount && diff < mode)) {
            mode = diff;
            modeCount = count;
        }
    }
    // The mode must cover at least half of the forward steps. It is 0 when every spacing
    // overflowed, and leaving here keeps the modulo below from dividing by zero.
    if (mode < 1 || 2 * modeCount < positive)
        return 0;
    int64_t multiples = 0;
    for (const auto& [diff, count] : histogram) {
        if (diff % mode == 0)
            multiples += count;
    }
    // Gaps pass as whole multiples of the mode, and nine steps in ten must be such multiples.
    // Eight steps of 60, one of 180 and one of 90 give 90 against 90, so 60 is accepted; with two
    // odd steps it is 80 against 90 and the result is 0.
    return 10 * multiples < 9 * positive ? 0 : mode;
}

HtfPlan makeHtfPlan(const StudyContext& context, int32_t multiple, int64_t interval)
{
    HtfPlan plan;
    plan.multiple = multiple;
    if (multiple < 2) {
        plan.error = kTooNarrow;
        return plan;
    }
    const uint64_t n = barCount(context);
    if (n < 2) {
        plan.error = kTooFewBars;
        return plan;
    }
    if (interval < 1)
        interval = barInterval(context);
    plan.interval = interval;
    // A bucket length beyond int64 is no usable interval either.
    if (interval < 1 || __builtin_mul_overflow(int64_t(multiple), interval, &plan.bucketLength)) {
        plan.bucketLength = 0;
        plan.error = kNoInterval;
        return plan;
    }
    const int64_t first = context.bars[0].time;
    plan.firstBucket = floorDiv(first, plan.bucketLength);
    // An offset of a full interval or more means the bucket began before the loaded bars. With
    // 60-second bars and multiple 5, a first bar at offset 120 marks it partial.
    plan.leadingPartial = offsetInBucket(first, plan.bucketLength) >= interval;
    // The partial bucket will be dropped, so the last bar must lie in another one for anything to
    // remain.
    if (plan.leadingPartial && floorDiv(context.bars[n - 1].time, plan.bucketLength) == plan.firstBucket)
        plan.error = kTooFewBars;
    return plan;
}

HtfSeries buildHtfSeries(const StudyContext& context, const HtfPlan& plan)
{
    HtfSeries series;
    series.multiple = plan.multiple;
    series.error = plan.error;
    series.tickSize = context.tickSize;
    series.sessionHour = context.sessionHour;
    series.barSeconds = context.barSeconds;
    if (!plan.error.empty() || plan.bucketLength < 1)
        return series;
    series.barInterval = plan.interval;
    series.bucketLength = plan.bucketLength;
    series.leadingBucketDropped = plan.leadingPartial;
    const uint64_t n = barCount(context);
    series.bucketOfBar.assign(n, -1);
    series.closedBucketOfBar.assign(n, -1);

    series.bars.reserve(size_t(n / uint64_t(std::max(plan.multiple, 1)) + 2));
    int64_t openIndex = 0;
    bool open = false;
    // The previous bar's time and its distance from the open bucket's start, so bars inside
    // the open bucket need no division.
    bool tracking = false;
    int64_t openOffset = 0;
    int64_t previousTime = 0;
    for (uint64_t i = 0; i < n; ++i) {
        const Bar& bar = context.bars[i];
        int64_t b = 0;
        int64_t step = 0;
        // With length 300 and offset 180, a step of 60 stays inside (60 < 120) and moves the
        // offset to 240; another 60 is not below the remaining 60, so that bar takes the division.
        if (tracking && bar.time >= previousTime && !__builtin_sub_overflow(bar.time, previousTime, &step)
            && step < plan.bucketLength - openOffset) {
            b = openIndex;
            openOffset += step;
        } else {
            b = floorDiv(bar.time, plan.bucketLength);
            openOffset = offsetInBucket(bar.time, plan.bucketLength);
        }
        previousTime = bar.time;
        // Tracking stays off across the dropped bucket, because openIndex does not name it and the
        // shortcut would misplace the next bar.
        tracking = false;
        if (plan.leadingPartial && b == plan.firstBucket)
            continue;
        tracking = true;
        if (open && b == openIndex) {
            Bar& bucket = series.bars.back();
            bucket.high = std::max(bucket.high, bar.high);
            bucket.low = std::min(bucket.low, bar.low);
            bucket.close = bar.close;
            bucket.altClose = bar.altClose;
            bucket.volume += bar.volume;
            bucket.buyVolume += bar.buyVolume;
            bucket.sellVolume += bar.sellVolume;
            bucket.flag = std::max(bucket.flag, bar.flag);
        } else {
            // Fields the merge above leaves alone keep the first bar's values.
            Bar bucket = bar;
            bucket.time = int64_t(uint64_t(b) * uint64_t(plan.bucketLength));
            series.bars.push_back(bucket);
            openIndex = b;
            open = true;
        }
        const int64_t newest = int64_t(series.bars.size()) - 1;
        series.bucketOfBar[i] = newest;
        // The bucket holding the bar counts as still forming even on its last bar, so the bar
        // reads the one before. With multiple 5, aligned bars and no gaps, bars 0 to 4 get -1 and
        // bars 5 to 9 get 0.
        series.closedBucketOfBar[i] = newest - 1;
    }
    if (series.bars.empty()) {
        series.error = kTooFewBars;
        return series;
    }
    // last + interval reaches the next bucket start, written so extreme times cannot overflow.
    const int64_t lastOffset = offsetInBucket(context.bars[n - 1].time, plan.bucketLength);
    series.lastBucketClosed = context.lastBarClosed && plan.interval >= plan.bucketLength - lastOffset;
    return series;
}

std::string htfDurationText(const HtfSeries& series)
{
    if (series.barSeconds < 1 || series.multiple < 1)
        return "x" + std::to_string(series.multiple);
    const int64_t s = int64_t(series.barSeconds) * series.multiple;
    if (s % 86400 == 0)
        return std::to_string(s / 86400) + "D";
    if (s % 3600 == 0)
        return std::to_string(s / 3600) + "h";
    if (s % 60 == 0)
        return std::to_string(s / 60) + "m";
    return std::to_string(s) + "s";
}

std::vector<double> mapHtfValues(const HtfSeries& series, const std::vector<double>& bucketValues)
{
    std::vector<double> out(series.closedBucketOfBar.size(), std::numeric_limits<double>::quiet_NaN());
    for (size_t i = 0; i < out.size(); ++i) {
        const int64_t k = series.closedBucketOfBar[i];
        if (k >= 0 && uint64_t(k) < bucketValues.size())
            out[i] = bucketValues[size_t(k)];
    }
    return out;
}

HtfSeries buildHtfSeriesFromContext(const StudyContext& context)
{
    return buildHtfSeries(context, makeHtfPlan(context, kSelfTestMultiple, detectBarInterval(context)));
}

HtfCache::Entry& HtfCache::entry(int32_t multiple, const StudyContext& context)
{
    // The multiple alone is the key and a stored entry is returned without looking at the context,
    // so one cache belongs to one set of bars.
    auto it = entries_.find(multiple);
    if (it != entries_.end())
        return it->second;
    if (interval_ < 0)
        interval_ = barInterval(context);
    Entry fresh;
    fresh.plan = makeHtfPlan(context, multiple, interval_);
    // A std::map does not move its nodes, so references handed out earlier survive this insertion.
    return entries_.emplace(multiple, std::move(fresh)).first->second;
}

const HtfPlan& HtfCache::plan(int32_t multiple, const StudyContext& context)
{
    return entry(multiple, context).plan;
}

const HtfSeries& HtfCache::series(int32_t multiple, const StudyContext& context)
{
    Entry& e = entry(multiple, context);
    // Aggregation waits for the first request for bars; a series that ended in an error also
    // counts as built and is not retried.
    if (!e.built) {
        e.series = buildHtfSeries(context, e.plan);
        e.built = true;
    }
    return e.series;
}

} // namespace veltrane::studies
