/*
 * Turns a stream of futures prints into block, sweep and absorption events. onPrint moves the
 * lane's clock, closes the windows that the clock has passed, adds the print to its side's window,
 * records the traded range and then looks for absorbed volume; advance does the closing and
 * reporting when no print comes. closeWindow judges a window once, while an absorption first waits
 * as a candidate that trackAbsorption may still drop and flushAbsorptions reports when it is due.
 * These steps share the level map, the price ring and the candidates, so their order inside
 * onPrint matters.
 */
#include "voice/TapeLane.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr double kTapeFallbackTick = 0.01;
constexpr int64_t kTapeWindowSpanMs = 100;
constexpr int64_t kTapeBucketMs = 100;
constexpr size_t kTapeReservedLevels = 4096;
constexpr size_t kTapeReservedCandidates = 64;
// Half the int64 range, so that twice a tick price plus the side still fits.
constexpr double kTapeTickIndexLimit = 4.0e18;

// llround that saturates instead of overflowing on absurd prices.
int64_t saturatedTapeRound(double value)
{
    return std::llround(std::clamp(value, -kTapeTickIndexLimit, kTapeTickIndexLimit));
}

// Converting a double outside the int32 range is undefined in C++, so the value is rounded and
// clamped first.
int32_t saturatedTapeTicks(double value)
{
    constexpr double kHigh = std::numeric_limits<int32_t>::max();
    return int32_t(std::clamp(std::round(value), -kHigh, kHigh));
}

} // namespace

TapeLane::TapeLane()
{
    reset();
}

// Level keys are tick counts, so volume counted under another tick size would name other prices;
// hence the reset when thresholds change. Ring ids start at -1, which matches no bucket, because
// accepted times are positive.
void TapeLane::reset()
{
    windows_ = {};
    levels_.clear();
    levels_.reserve(kTapeReservedLevels);
    candidates_.clear();
    candidates_.reserve(kTapeReservedCandidates);
    ring_.fill(PriceRangeBucket{-1, 0, 0});
    latestMs_ = 0;
    untimedPrints_ = 0;
}

double TapeLane::tickSize() const
{
    return thresholds.tick > 0 ? thresholds.tick : kTapeFallbackTick;
}

// One integer names a price and side, so equal prices match despite floating-point noise. With a
// 0.25 tick, 100.25 is tick 401: key 802 for sells, 803 for buys.
int64_t TapeLane::levelKey(double price, bool isBuy) const
{
    return 2 * saturatedTapeRound(price / tickSize()) + (isBuy ? 1 : 0);
}

void TapeLane::onPrint(double price, double size, bool isBuy, int64_t tsUs, QList<TapeEvent>* events, int64_t wallMs)
{
    if (!std::isfinite(price) || !std::isfinite(size) || price <= 0 || size <= 0)
        return;
    const bool timed = tsUs > 0;
    const int64_t t = timed ? tsUs / 1000 : wallMs;
    if (t < 1)
        return;
    if (!timed)
        ++untimedPrints_;
    // A print that comes in late counts at the lane's latest time.
    latestMs_ = std::max(latestMs_, t);
    const int64_t now = latestMs_;
    // A window holds the prints of one lane millisecond, so a later time ends the windows of both
    // sides before the new print is added. Prints at the same time leave both open.
    for (const bool side : {false, true}) {
        if (windows_[side].open && windows_[side].startMs < now)
            closeWindow(side, events);
    }

    if (thresholds.block_min > 0 || thresholds.sweep_min > 0) {
        TapePrintWindow& w = windows_[isBuy];
        // Untimed prints are never grouped: each one is judged alone.
        if (!timed && w.open)
            closeWindow(isBuy, events);
        if (!w.open) {
            w.open = true;
            w.startMs = now;
            w.lots = 0;
            w.low = price;
            w.high = price;
            w.stored = 0;
            w.distinct = 0;
        }
        w.lots += size;
        w.low = std::min(w.low, price);
        w.high = std::max(w.high, price);
        const int64_t tickPrice = saturatedTapeRound(price / tickSize());
        const auto levelsEnd = w.tickPrices.begin() + w.stored;
        const auto level = std::find(w.tickPrices.begin(), levelsEnd, tickPrice);
        if (level != levelsEnd) {
            w.levelLots[size_t(level - w.tickPrices.begin())] += size;
        } else {
            // Past 64 stored levels a print still counts in the window's lots and range, but has
            // no level that could become the block price.
            ++w.distinct;
            if (w.stored < kTapeWindowLevels) {
                w.tickPrices[size_t(w.stored)] = tickPrice;
                w.levelLots[size_t(w.stored)] = size;
                ++w.stored;
            }
        }
        if (!timed)
            closeWindow(isBuy, events);
    }

    // The ring spans 512 buckets of 100 ms, about 51 s. Time 12345678 gives id 123456 and slot 64;
    // a different id found there belongs to an older lap and is overwritten.
    const int64_t bucketId = now / kTapeBucketMs;
    PriceRangeBucket& bucket = ring_[size_t(bucketId % kTapeRingBuckets)];
    if (bucket.id == bucketId) {
        bucket.low = std::min(bucket.low, price);
        bucket.high = std::max(bucket.high, price);
    } else {
        bucket = PriceRangeBucket{bucketId, price, price};
    }

    if (thresholds.absorb_min > 0)
        trackAbsorption(price, size, isBuy, now);
    // Runs after trackAbsorption, so a print that trades through a level drops its candidate
    // before it can be reported.
    flushAbsorptions(now, events);
}

void TapeLane::advance(int64_t nowMs, QList<TapeEvent>* events)
{
    if (nowMs <= 0)
        return;
    for (const bool side : {false, true}) {
        // A window started at 5000 is still open at 5100 and closes at 5101, which leaves time for
        // prints that share its millisecond. latestMs_ stays put, since it follows prints only.
        if (windows_[side].open && nowMs > windows_[side].startMs + kTapeWindowSpanMs)
            closeWindow(side, events);
    }
    flushAbsorptions(nowMs, events);
}

// The sweep test comes first, so a window that meets both rules gives one event, a sweep; one that
// meets neither is dropped. The counters may stay as they are, because onPrint zeroes them when it
// opens the window again.
void TapeLane::closeWindow(bool isBuy, QList<TapeEvent>* events)
{
    TapePrintWindow& w = windows_[isBuy];
    w.open = false;
    const double tick = tickSize();
    TapeEvent event;
    if (thresholds.sweep_min > 0 && w.lots >= thresholds.sweep_min && w.distinct >= thresholds.sweep_min_prices) {
        event.kind = TapeEvent::Sweep;
        event.fromPrice = isBuy ? w.low : w.high;
        event.price = isBuy ? w.high : w.low;
        // Low 100.00 and high 102.25 at a 0.25 tick make 9 ticks, although ten prices may have
        // traded.
        event.ticks = saturatedTapeTicks((w.high - w.low) / tick);
    } else if (thresholds.block_min > 0 && w.lots >= thresholds.block_min
               && w.distinct <= thresholds.block_max_prices) {
        // The level with the most lots; a tie goes to the price further in the aggressor's way.
        int best = 0;
        for (int i = 1; i < w.stored; ++i) {
            const double lots = w.levelLots[size_t(i)];
            const double bestLots = w.levelLots[size_t(best)];
            const bool further = isBuy ? w.tickPrices[size_t(i)] > w.tickPrices[size_t(best)]
                                       : w.tickPrices[size_t(i)] < w.tickPrices[size_t(best)];
            if (lots > bestLots || (lots == bestLots && further))
                best = i;
        }
        event.kind = TapeEvent::Block;
        // Rebuilt from the tick index, so the price lies on the tick grid. The event's lots are
        // still the whole window's, not this level's alone.
        event.price = double(w.tickPrices[size_t(best)]) * tick;
        event.fromPrice = event.price;
        event.ticks = 0;
    } else {
        return;
    }
    event.isBuy = isBuy;
    event.lots = w.lots;
    event.prices = w.distinct;
    event.timeMs = w.startMs;
    if (events)
        events->append(event);
}

// Frees the level without starting its cooldown, so further volume can make it a candidate again.
void TapeLane::clearPending(int64_t key)
{
    const auto level = levels_.find(key);
    if (level != levels_.end())
        level->second.pending = false;
}

void TapeLane::trackAbsorption(double price, double size, bool isBuy, int64_t t)
{
    const double tick = tickSize();
    // With 2 ticks of 0.25 the margin is 0.5: a buy level at 100.00 survives 100.50 and falls at
    // 100.75. The tiny addend keeps rounding noise from counting a price exactly at the margin as
    // through.
    const double margin = thresholds.absorb_through_ticks * tick + 0.000000001;

    // A level the price went through is no absorption, whichever side printed.
    for (size_t i = 0; i < candidates_.size();) {
        const AbsorbCandidate& candidate = candidates_[i];
        const bool through = candidate.isBuy ? price > candidate.price + margin : price < candidate.price - margin;
        if (!through) {
            ++i;
            continue;
        }
        clearPending(candidate.key);
        // The last candidate takes the freed place, so i stays where it is and that one is checked
        // next.
        candidates_[i] = candidates_.back();
        candidates_.pop_back();
    }

    const int64_t key = levelKey(price, isBuy);
    LevelVolume& level = levels_[key];
    const int64_t second = t / 1000;
    const size_t slot = size_t(second % kTapeLevelSeconds);
    // Seconds 32 apart share a slot; another second found here is stale, and its lots must not be
    // added to.
    if (level.seconds[slot] != second) {
        level.seconds[slot] = second;
        level.lots[slot] = 0;
    }
    level.lots[slot] += size;
    for (AbsorbCandidate& candidate : candidates_) {
        if (candidate.key == key)
            candidate.lots += size;
    }

    // The volume is booked before these returns, so a waiting or cooling level goes on counting.
    // One candidate per key follows from `pending`.
    if (level.pending)
        return;
    if (level.lastReportMs >= 0 && t - level.lastReportMs < thresholds.absorb_cooldown_ms)
        return;

    // Whole seconds, rounded up, and at most 30 so that the window fits the 32 slots. At 15000 ms
    // and second 100, seconds 86 to 100 count.
    const int64_t windowSeconds = std::clamp<int64_t>(int64_t(std::ceil(thresholds.absorb_window_ms / 1000.0)), 1, 30);
    double sum = 0;
    int64_t earliest = second;
    for (size_t i = 0; i < size_t(kTapeLevelSeconds); ++i) {
        const int64_t s = level.seconds[i];
        if (s > second - windowSeconds && s <= second && level.lots[i] > 0) {
            sum += level.lots[i];
            earliest = std::min(earliest, s);
        }
    }
    if (sum < thresholds.absorb_min)
        return;

    // The level must not have traded through since the counted volume began.
    const int64_t lastBucket = latestMs_ / kTapeBucketMs;
    // Starts with the whole first counted second, so second 86 begins at bucket 860. A slot with
    // another id holds no range for that time and is skipped.
    const int64_t firstBucket = std::max(lastBucket - (kTapeRingBuckets - 1), earliest * 1000 / kTapeBucketMs);
    for (int64_t id = firstBucket; id <= lastBucket; ++id) {
        const PriceRangeBucket& bucket = ring_[size_t(id % kTapeRingBuckets)];
        if (bucket.id != id)
            continue;
        if (isBuy ? bucket.high > price + margin : bucket.low < price - margin)
            return;
    }

    candidates_.push_back(AbsorbCandidate{key, isBuy, double(saturatedTapeRound(price / tick)) * tick,
                                          t + thresholds.absorb_hold_ms, sum});
    level.pending = true;
}

// The event and the cooldown take dueMs, not nowMs, so a late call shifts neither. Without an
// `events` list the level is still released and its cooldown starts.
void TapeLane::flushAbsorptions(int64_t nowMs, QList<TapeEvent>* events)
{
    for (auto it = candidates_.begin(); it != candidates_.end();) {
        if (it->dueMs > nowMs) {
            ++it;
            continue;
        }
        if (events) {
            events->append(TapeEvent{TapeEvent::Absorption, it->isBuy, it->lots, it->price, it->price, 1, 0,
                                     it->dueMs});
        }
        const auto level = levels_.find(it->key);
        if (level != levels_.end()) {
            level->second.pending = false;
            level->second.lastReportMs = it->dueMs;
        }
        it = candidates_.erase(it);
    }
}

} // namespace veltrane
