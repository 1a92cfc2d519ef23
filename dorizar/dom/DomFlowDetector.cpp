/*
 * Keeps a running state for each price and side, fed by depth frames and prints, and rebuilds a
 * short ranked list of marks after each book. beginBook raises a generation number and onLevel
 * stamps it on the levels it feeds, so onBook can find those the frame left out and step them with
 * size 0. Prints wait in their level until its next update, where they tell traded size from
 * pulled size. Sweeps come from recent best bid and ask samples, checked against the same level
 * states.
 */
#include "dom/DomFlowDetector.h"

#include "dom/LadderPriceKey.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace veltrane {

namespace {

constexpr std::size_t kMaxSamples = 256;
constexpr double kMaxSweepSpan = 256;
constexpr std::size_t kMaxLevels = 2048;
constexpr int kMinSweepSamples = 3;

// Bids get even keys and asks odd ones: price key 101 becomes 202 for the bid and 203 for the ask.
// buildMarks takes the side and price back out of the key, so both ends must change together.
int64_t levelKey(int64_t priceKey, bool isBid)
{
    return priceKey * 2 + (isBid ? 0 : 1);
}

int64_t priceKeyOf(double price)
{
    return ladderPriceKey(price);
}

// A NaN compares false with both bounds and would pass through std::clamp unchanged, so values
// that are not finite take the fallback first.
template <typename T>
void clampField(T& value, T lo, T hi, T fallback)
{
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) value = fallback;
    }
    value = std::clamp(value, lo, hi);
}

// Display rank, not the enum's own order: Forming is 0 in the enum yet sorts behind Confirmed
// here.
int stateRank(uint8_t state)
{
    switch (state) {
    case FlowMark::Confirmed: return 0;
    case FlowMark::Forming: return 1;
    default: return 2;
    }
}

} // namespace

void DomFlowConfig::sanitize()
{
    const DomFlowConfig d;
    clampField(ibMinRefills, 2, 20, d.ibMinRefills);
    clampField(ibConsumedMult, 1.5, 20.0, d.ibConsumedMult);
    clampField(ibWindowMs, 2000, 300000, d.ibWindowMs);
    clampField(ibMinShow, 1.0, 100000.0, d.ibMinShow);
    clampField(ibHoldMs, 1000, 120000, d.ibHoldMs);
    clampField(ibDrawFrac, 0.05, 0.8, d.ibDrawFrac);
    // The refill mark must sit clearly above the drawdown mark.
    if (!std::isfinite(ibRefillFrac)) ibRefillFrac = d.ibRefillFrac;
    // Reads ibDrawFrac after it was clamped above, so the two steps must stay in this order. A
    // drawdown mark of 0.8 lifts the refill mark to at least 0.9.
    ibRefillFrac = std::max(std::min(ibRefillFrac, 1.0), ibDrawFrac + 0.1);
    clampField(ibRefillGapMs, 250, 60000, d.ibRefillGapMs);
    clampField(ibTradedFrac, 0.1, 1.0, d.ibTradedFrac);
    clampField(srMinLevels, 2, 100, d.srMinLevels);
    clampField(srWindowMs, 100, 30000, d.srWindowMs);
    clampField(srPulledPct, 10, 100, d.srPulledPct);
    clampField(srFilledFrac, 0.05, 1.0, d.srFilledFrac);
    clampField(srHoldMs, 250, 60000, d.srHoldMs);
    clampField(fadeMs, 250, 60000, d.fadeMs);
    clampField(maxMarks, 1, 32, d.maxMarks);
}

// Forming and confirmed marks have no expiry here. A faded one shows for fadeMs from its start,
// and a start left at 0 counts as not visible.
bool FlowMark::isVisible(int64_t nowMs, const DomFlowConfig& config) const
{
    if (state != Faded) return true;
    return fadeStartMs >= 1 && nowMs - fadeStartMs < config.fadeMs;
}

const char* flowMarkCode(const FlowMark& mark)
{
    return mark.kind == FlowMark::StopRun ? "SR" : "IB";
}

DomFlowDetector::DomFlowDetector()
    : levels_(8)
{
    levels_.max_load_factor(1.0f);
}

// Stores the clamped copy, so config() may differ from what was passed in. Levels and marks
// already gathered stay, and are judged by the new numbers from the next book unless reset is
// called.
void DomFlowDetector::setConfig(const Config& config)
{
    config_ = config;
    config_.sanitize();
}

void DomFlowDetector::reset()
{
    levels_.clear();
    marks_.clear();
    samples_.clear();
    generation_ = 0;
    bidTracker_ = {};
    askTracker_ = {};
    lastPruneMs_ = 0;
}

void DomFlowDetector::beginBook()
{
    ++generation_;
}

// The negated test also turns away NaN. A level sent with size 0 is not stamped, so onBook treats
// it like one the frame left out.
void DomFlowDetector::onLevel(int64_t priceKey, bool isBid, double size, int64_t nowMs)
{
    if (!config_.enabled || !(size > 0) || !std::isfinite(size)) return;
    FlowLevelState& level = levels_[levelKey(priceKey, isBid)];
    level.generation = generation_;
    updateLevel(level, size, nowMs);
}

void DomFlowDetector::onBook(double bestBid, double bestAsk, double tick, int64_t nowMs)
{
    if (!config_.enabled) {
        marks_.clear();
        return;
    }
    // A level already fed in this frame must not be stepped again: its pending prints are spent,
    // and a size of 0 would look like a drawdown.
    for (auto& [key, level] : levels_) {
        if (level.generation != generation_) updateLevel(level, 0, nowMs);
    }
    // The sweep and the marks read level states, so the absent levels have to be emptied first.
    // Pruning comes last, once the marks have been built from the full set.
    sampleSweep(bestBid, bestAsk, tick, nowMs);
    buildMarks(nowMs);
    pruneLevels(nowMs);
}

void DomFlowDetector::onTrade(int64_t priceKey, double size, bool isBuy, int64_t nowMs)
{
    if (!config_.enabled || !(size > 0) || !std::isfinite(size)) return;
    // A buy lifts the ask level, a sell hits the bid level.
    const auto it = levels_.find(levelKey(priceKey, !isBuy));
    // Prints never create a level: without a size seen on the book there is nothing to measure
    // them against.
    if (it == levels_.end()) return;
    FlowLevelState& level = it->second;
    level.tradedTotal += size;
    level.pendingTraded += size;
    // The sum restarts after a quiet gap longer than srWindowMs and does not slide. At 1500 ms,
    // prints at 0, 1000 and 2000 are all in it, as no gap is over the limit.
    if (nowMs - level.lastTradeMs > config_.srWindowMs) level.tradedRecent = 0;
    level.tradedRecent += size;
    level.lastTradeMs = nowMs;
}

const FlowLevelState* DomFlowDetector::level(int64_t priceKey, bool isBid) const
{
    const auto it = levels_.find(levelKey(priceKey, isBid));
    return it == levels_.end() ? nullptr : &it->second;
}

// Moves one level on by one frame and looks for a refill cycle. With the default fractions and a
// peak of 100, a fall from 100 to 35 passes the drawdown mark of 40, and a return to 85 passes the
// refill mark of 80. Of the 65 that left, at least 32.5 must have printed, and the return must
// come within ibRefillGapMs, for the cycle to count.
void DomFlowDetector::updateLevel(FlowLevelState& level, double size, int64_t nowMs)
{
    // Taken and cleared before any branch, so a print is charged to one update and cannot support
    // two drawdowns.
    const double printed = level.pendingTraded;
    level.pendingTraded = 0;
    if (level.updates == 0) level.historyStartMs = nowMs;
    level.lastUpdateMs = nowMs;
    level.updates += 1;

    if (size > 0) {
        level.lastNonZeroSize = size;
        level.lastPositiveMs = nowMs;
        level.emptySinceMs = 0;
    } else if (level.emptySinceMs == 0) {
        // Keeps the start of the empty spell rather than its latest frame, because pruneLevels
        // measures its length from here.
        level.emptySinceMs = nowMs;
    }

    // The peak takes in the new size before the marks are derived, so a return to 150 after a peak
    // of 100 has to pass 120, not 80.
    level.peak = std::max(level.peak, size);
    const double refill = level.peak * config_.ibRefillFrac;

    if (!level.inDrawdown) {
        if (level.peak >= config_.ibMinShow) {
            const double draw = level.peak * config_.ibDrawFrac;
            // Needs a crossing, not just a small size: a level that has stayed under the mark
            // opens nothing.
            if (level.prevSize > draw && size <= draw) {
                level.drawPeak = level.prevSize;
                level.drawLow = size;
                // These prints came between the last frame and this one, so they belong to the
                // drop that opens the drawdown.
                level.drawTraded = printed;
                level.inDrawdown = true;
                level.drawStartMs = nowMs;
            }
        }
    } else {
        level.drawTraded += printed;
        level.drawLow = std::min(level.drawLow, size);
        const int64_t sinceDraw = nowMs - level.drawStartMs;
        if (size >= refill) {
            level.inDrawdown = false;
            // A refill only counts when the size that left mostly printed; a pulled
            // and re-posted quote is the opposite story.
            const double removed = std::max(level.drawPeak - level.drawLow, 0.0);
            if (level.drawTraded > 0 && level.drawTraded >= removed * config_.ibTradedFrac
                && sinceDraw <= config_.ibRefillGapMs) {
                level.cycles += 1;
                level.lastCycleMs = nowMs;
                // A new cycle starts the hold time again, so the level has to earn its
                // confirmation afresh before it can fade as confirmed.
                level.wasConfirmed = false;
            }
        } else if (sinceDraw > config_.ibRefillGapMs) {
            // Too slow to be a refill, so no cycle is counted. The next drawdown needs the size
            // above the mark first.
            level.inDrawdown = false;
        }
    }

    if (!level.inDrawdown) {
        if (level.cycles == 0) {
            // Without a cycle, history older than the window is dropped and the present size
            // becomes the peak, so one old large quote does not set the marks for good. An open
            // drawdown is left alone because its refill is still measured against the old peak.
            if (level.historyStartMs > 0 && nowMs - level.historyStartMs > config_.ibWindowMs) {
                level.peak = level.prevSize = size;
                level.updates = 1;
                level.historyStartMs = nowMs;
                level.tradedTotal = 0;
                return;
            }
        } else if (level.lastCycleMs > 0) {
            const int64_t sinceCycle = nowMs - level.lastCycleMs;
            // Also waits for the mark to finish its hold and fade. At the defaults those take
            // 12000 ms and the window of 30000 decides; with a window of 5000 the 12000 would.
            if (sinceCycle > config_.ibWindowMs && sinceCycle > int64_t(config_.fadeMs) + config_.ibHoldMs) {
                level.peak = size;
                level.updates = 1;
                level.cycles = 0;
                level.wasConfirmed = false;
                level.historyStartMs = nowMs;
                level.tradedTotal = 0;
            }
        }
    }

    level.prevSize = size;
}

void DomFlowDetector::sampleSweep(double bestBid, double bestAsk, double tick, int64_t nowMs)
{
    if (!(tick > 0) || !(bestBid > 0) || !(bestAsk > 0)) return;
    if (!std::isfinite(tick) || !std::isfinite(bestBid) || !std::isfinite(bestAsk)) return;
    samples_.push_back({nowMs, bestBid, bestAsk});
    // The count cap bounds memory when frames come fast, and the next loop cuts by age. The sample
    // just added has age 0 and survives both.
    while (samples_.size() > kMaxSamples)
        samples_.pop_front();
    while (!samples_.empty() && nowMs - samples_.front().timeMs > config_.srWindowMs)
        samples_.pop_front();

    // Each side is measured from its best price in the window: a bid that went from 100.00 to
    // 99.00 at a tick of 0.25 has a span of 4.
    double highestBid = bestBid;
    double lowestAsk = bestAsk;
    for (const Sample& s : samples_) {
        highestBid = std::max(highestBid, s.bestBid);
        lowestAsk = std::min(lowestAsk, s.bestAsk);
    }
    evaluateSweep(bidTracker_, true, highestBid, bestBid, tick, nowMs);
    evaluateSweep(askTracker_, false, lowestAsk, bestAsk, tick, nowMs);
}

void DomFlowDetector::evaluateSweep(FlowSweepTracker& tracker, bool bidSide, double extreme, double current,
                                    double tick, int64_t nowMs)
{
    double span = (bidSide ? extreme - current : current - extreme) / tick;
    if (!(span > 0)) span = 0;
    // Moves that round to less than two ticks, or exceed the cap, are not judged. An unconfirmed
    // run ends here, while a confirmed one keeps its last values so emitSweepMark can hold and
    // fade it.
    if (span > kMaxSweepSpan || std::llround(span) <= 1) {
        if (tracker.active && !tracker.confirmed) tracker = {};
        return;
    }

    const int n = int(std::llround(span));
    int levels = 0;
    int emptied = 0;
    // Starts one tick off the current price and ends at the extreme. For a bid now at 99.00 after
    // 100.00, with a tick of 0.25, it looks at 99.25, 99.50, 99.75 and 100.00.
    for (int j = 1; j <= n; ++j) {
        const double price = bidSide ? current + j * tick : current - j * tick;
        const auto it = levels_.find(levelKey(priceKeyOf(price), bidSide));
        if (it == levels_.end()) continue;
        const FlowLevelState& level = it->second;
        // Size last seen more than four windows ago, 6000 ms at the default, says nothing about
        // this move.
        if (level.lastNonZeroSize <= 0 || nowMs - level.lastPositiveMs > 4 * int64_t(config_.srWindowMs)) continue;
        ++levels;
        const double recent = nowMs - level.lastTradeMs > config_.srWindowMs ? 0.0 : level.tradedRecent;
        // With 40 last resting and a fraction of 0.5, 20 recently printed reads as traded, while
        // 12 reads as emptied.
        if (level.lastNonZeroSize * config_.srFilledFrac > recent) ++emptied;
    }

    if (!tracker.active) {
        tracker = {};
        tracker.active = true;
        tracker.startMs = nowMs;
    }
    // Must run before extreme and current are overwritten. A fresh tracker has span 0, so its
    // first frame counts as an extension and sets lastExtendMs.
    const double previousSpan = std::min(std::abs(tracker.extreme - tracker.current) / tick, kMaxSweepSpan);
    if (std::llround(previousSpan) < n) tracker.lastExtendMs = nowMs;

    tracker.extreme = extreme;
    tracker.current = current;
    tracker.levels = levels;
    tracker.emptied = emptied;
    tracker.samples += 1;
    // Worked out anew each frame, so a run can lose its confirmation. At the defaults, 5 levels
    // with 3 emptied give 0.6 against 0.5 and pass from the third sample on.
    tracker.confirmed = levels >= config_.srMinLevels && levels > 0
                        && double(emptied) / levels >= config_.srPulledPct / 100.0
                        && tracker.samples >= kMinSweepSamples;
}

// Marks are rebuilt from nothing and have no identity between frames; what must last is kept in
// the levels and trackers.
void DomFlowDetector::buildMarks(int64_t nowMs)
{
    marks_.clear();

    for (auto& [key, level] : levels_) {
        if (level.cycles < 1 || level.updates < 3 || level.peak < config_.ibMinShow) continue;
        const double ratio = level.tradedTotal / std::max(level.peak, 1e-9);
        // Volume printed against the largest size shown: 250 printed where no more than 100 was
        // ever visible gives 2.5.
        const bool confirmed = level.cycles >= config_.ibMinRefills && ratio >= config_.ibConsumedMult;
        FlowMark mark;
        mark.kind = FlowMark::Iceberg;
        mark.isBid = (key & 1) == 0;
        // Level keys are price key × 2 + side; floor division keeps negative prices right.
        const int64_t priceKey = (key - (key & 1)) / 2;
        mark.price1 = mark.price2 = ladderKeyPrice(priceKey);
        mark.count = level.cycles;
        mark.ratio = ratio;
        mark.timeMs = level.lastCycleMs;
        if (nowMs - level.lastCycleMs <= config_.ibHoldMs) {
            mark.state = confirmed ? FlowMark::Confirmed : FlowMark::Forming;
        } else {
            // Past the hold, a forming iceberg just goes. wasConfirmed keeps a confirmed one
            // fading even if a larger peak later pulls its ratio under the threshold.
            if (!confirmed && !level.wasConfirmed) continue;
            level.wasConfirmed = true;
            mark.state = FlowMark::Faded;
            mark.fadeStartMs = level.lastCycleMs + config_.ibHoldMs;
            if (nowMs - mark.fadeStartMs >= config_.fadeMs) continue;
        }
        marks_.push_back(mark);
    }

    emitSweepMark(bidTracker_, true, nowMs);
    emitSweepMark(askTracker_, false, nowMs);

    // Sorting before the cut makes the lowest ranked marks the ones dropped. count is refill
    // cycles for one kind and swept levels for the other, compared as plain numbers.
    std::sort(marks_.begin(), marks_.end(), [](const FlowMark& a, const FlowMark& b) {
        if (stateRank(a.state) != stateRank(b.state)) return stateRank(a.state) < stateRank(b.state);
        if (a.count != b.count) return a.count > b.count;
        return a.ratio > b.ratio;
    });
    if (marks_.size() > std::size_t(config_.maxMarks)) marks_.resize(std::size_t(config_.maxMarks));
}

// Publishes one side's run and also ends it: when neither the hold nor the fade applies any more,
// the tracker is cleared for the next sweep.
void DomFlowDetector::emitSweepMark(FlowSweepTracker& tracker, bool bidSide, int64_t nowMs)
{
    if (!tracker.active || tracker.levels < 2 || tracker.emptied <= 0 || tracker.samples < kMinSweepSamples) return;
    FlowMark mark;
    mark.kind = FlowMark::StopRun;
    mark.isBid = bidSide;
    mark.price1 = tracker.current;
    mark.price2 = tracker.extreme;
    mark.count = tracker.levels;
    mark.ratio = double(tracker.emptied) / tracker.levels;
    mark.timeMs = tracker.lastExtendMs;
    if (nowMs - tracker.lastExtendMs <= config_.srHoldMs) {
        mark.state = tracker.confirmed ? FlowMark::Confirmed : FlowMark::Forming;
        marks_.push_back(mark);
        return;
    }
    if (tracker.confirmed) {
        mark.state = FlowMark::Faded;
        mark.fadeStartMs = tracker.lastExtendMs + config_.srHoldMs;
        if (nowMs - mark.fadeStartMs < config_.fadeMs) {
            marks_.push_back(mark);
            return;
        }
    }
    tracker = {};
}

void DomFlowDetector::pruneLevels(int64_t nowMs)
{
    // Runs about once a second of depth time, and at once on the first call or when the clock has
    // gone backwards.
    if (lastPruneMs_ == 0 || nowMs < lastPruneMs_ || nowMs - lastPruneMs_ > 999) {
        lastPruneMs_ = nowMs;
        // At the default window an empty level goes after 30 s and one without updates after 60 s;
        // a window of 2000 ms still gives 5 s and 10 s.
        const int64_t age = std::max<int64_t>(config_.ibWindowMs, 5000);
        std::erase_if(levels_, [&](const auto& entry) {
            const FlowLevelState& level = entry.second;
            return (level.emptySinceMs != 0 && nowMs - level.emptySinceMs > age)
                   || nowMs - level.lastUpdateMs > 2 * age;
        });
    }
    if (levels_.size() <= kMaxLevels) return;

    int64_t oldest = nowMs;
    for (const auto& [key, level] : levels_)
        oldest = std::min(oldest, level.lastUpdateMs);
    // Over the cap, the older half of the time range goes: oldest 1000 and now 5000 cut at 3000.
    // If the levels share one time this removes nothing, and the last step keeps those of the
    // current book.
    const int64_t cutoff = oldest + (nowMs - oldest) / 2;
    std::erase_if(levels_, [&](const auto& entry) { return entry.second.lastUpdateMs < cutoff; });
    if (levels_.size() <= kMaxLevels) return;
    std::erase_if(levels_, [&](const auto& entry) { return entry.second.generation != generation_; });
}

} // namespace veltrane
