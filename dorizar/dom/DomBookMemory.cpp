/*
 * Turns each depth book into ladder rows and keeps what is needed to tell how the next one
 * differs. take compares the new levels with the previous book's sizes to get the changes, the
 * pulls and the liquidity gauges, and stores the new sizes last. Peaks are kept per price and
 * side, outlast the levels themselves and are pruned by distance. feedFlowDetector reads the
 * stored sizes, so it must follow take to see the current book.
 */
#include "dom/DomBookMemory.h"

#include "dom/DomFlowDetector.h"
#include "dom/DomRowGrid.h"
#include "dom/LadderPriceKey.h"
#include "marketdata/DepthBook.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kPeakKeepRowsBeyond = 500;
constexpr int kPullMinSize = 6;
constexpr int kChangeLimit = 999;
constexpr double kGaugeWeight = 0.15;
// Applied per book: with nothing larger coming in, the scale halves in about 1,386 books.
constexpr double kGaugeScaleDecay = 0.9995;

// Size 0 is readable: addSideToRows needs it to show the fall from the earlier size, and
// fillFreshMap leaves it out itself.
bool levelReadable(const DepthLevel& level)
{
    return std::isfinite(level.price) && level.price > 0 && level.size >= 0;
}

} // namespace

void DomBookMemory::take(const std::vector<DepthLevel>& bids, const std::vector<DepthLevel>& asks,
                         const DomBookStep& step, const DomRowGrid& grid, std::vector<DomRow>& rows)
{
    rows.assign(static_cast<std::size_t>(grid.visibleRows()), DomRow{});
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        rows[i].price = grid.rowPrice(i);
    addSideToRows(bids, true, step.rebase, grid, rows);
    addSideToRows(asks, false, step.rebase, grid, rows);
    raiseRowPeaks(grid, rows);

    DomSizeMap freshBids;
    DomSizeMap freshAsks;
    fillFreshMap(bids, freshBids, bidPeakSizes_);
    fillFreshMap(asks, freshAsks, askPeakSizes_);
    if (step.tick > 0 && step.reference > 0)
        prunePeaks(step.reference, step.rowStep, grid.visibleRows());

    if (step.keepDepthProfile) {
        depthProfileBids_ = freshBids;
        depthProfileAsks_ = freshAsks;
        ++depthProfileVersion_;
    }
    // After a re-base the previous book is no baseline, and differences from it would show as
    // false pulls. The gauges are still updated, with no changes to add.
    if (!step.rebase) {
        recordPulls(prevBidSizes_, freshBids, true, step.nowMs);
        recordPulls(prevAskSizes_, freshAsks, false, step.nowMs);
        while (pullEvents_.size() > kMaxPullEvents)
            pullEvents_.pop_back();
    }
    updateLiquidityGauges(freshBids, freshAsks, step.mid, step.tick, step.rebase);
    prevBidSizes_ = std::move(freshBids);
    prevAskSizes_ = std::move(freshAsks);
}

bool DomBookMemory::feedFlowDetector(DomFlowDetector& detector, double bid, double ask, double tick,
                                     int64_t nowMs) const
{
    if (!detector.config().enabled)
        return false;
    detector.beginBook();
    for (auto it = prevBidSizes_.cbegin(); it != prevBidSizes_.cend(); ++it) {
        if (it.value() > 0)
            detector.onLevel(it.key(), true, it.value(), nowMs);
    }
    for (auto it = prevAskSizes_.cbegin(); it != prevAskSizes_.cend(); ++it) {
        if (it.value() > 0)
            detector.onLevel(it.key(), false, it.value(), nowMs);
    }
    detector.onBook(bid, ask, tick, nowMs);
    return true;
}

void DomBookMemory::forgetMarket()
{
    const uint64_t version = depthProfileVersion_;
    *this = DomBookMemory{};
    // Carries on rather than restarting at 0, so profiles kept later don't reuse a number.
    depthProfileVersion_ = version;
}

void DomBookMemory::forgetPeaks()
{
    bidPeakSizes_.clear();
    askPeakSizes_.clear();
}

void DomBookMemory::releaseDepthProfile()
{
    depthProfileBids_ = {};
    depthProfileAsks_ = {};
}

void DomBookMemory::addSideToRows(const std::vector<DepthLevel>& levels, bool bidSide, bool rebase,
                                  const DomRowGrid& grid, std::vector<DomRow>& rows)
{
    DomSizeMap& peaks = bidSide ? bidPeakSizes_ : askPeakSizes_;
    const DomSizeMap& previous = bidSide ? prevBidSizes_ : prevAskSizes_;
    for (const DepthLevel& level : levels) {
        if (!levelReadable(level))
            continue;
        const int r = grid.rowForPrice(level.price);
        // Off-screen levels are skipped here, but fillFreshMap still remembers their size and
        // peak.
        if (r < 0 || r >= static_cast<int>(rows.size()))
            continue;
        const int64_t key = ladderPriceKey(level.price);
        const uint32_t size = static_cast<uint32_t>(level.size);
        int& peak = peaks[key];
        peak = std::max(peak, level.size);
        const int change = rebase ? 0 : level.size - previous.value(key, 0);
        DomRow& row = rows[r];
        uint32_t& rowSize = bidSide ? row.bidSize : row.askSize;
        uint32_t& rowPeak = bidSide ? row.bidPeak : row.askPeak;
        int32_t& rowChange = bidSide ? row.bidChange : row.askChange;
        uint32_t& rowAdded = bidSide ? row.bidAdded : row.askAdded;
        // Several prices can fall in one row: sizes and changes add up, while the peak is the
        // largest single price's, not their sum. A price going from 40 to 55 and another from 30
        // to 10 give a change of -5 and 15 added.
        rowSize += size;
        rowPeak = std::max(rowPeak, static_cast<uint32_t>(peak));
        rowChange = std::clamp(rowChange + change, -kChangeLimit, kChangeLimit);
        if (change > 0)
            rowAdded += static_cast<uint32_t>(change);
    }
}

void DomBookMemory::raiseRowPeaks(const DomRowGrid& grid, std::vector<DomRow>& rows) const
{
    // A grouped row covers several prices, so the remembered peaks are walked and each is put in
    // its row; an ungrouped row is one price and can look up its key. Either way a price that left
    // the book still shows its peak.
    if (grid.tickGroup() > 1) {
        const auto raise = [&](const DomSizeMap& peaks, bool bidSide) {
            for (auto it = peaks.cbegin(); it != peaks.cend(); ++it) {
                const int r = grid.rowForPrice(ladderKeyPrice(it.key()));
                if (r < 0 || r >= static_cast<int>(rows.size()) || it.value() <= 0)
                    continue;
                uint32_t& rowPeak = bidSide ? rows[r].bidPeak : rows[r].askPeak;
                rowPeak = std::max(rowPeak, static_cast<uint32_t>(it.value()));
            }
        };
        raise(bidPeakSizes_, true);
        raise(askPeakSizes_, false);
        return;
    }
    for (DomRow& row : rows) {
        const int64_t key = ladderPriceKey(row.price);
        row.bidPeak = std::max(row.bidPeak, static_cast<uint32_t>(std::max(0, bidPeakSizes_.value(key, 0))));
        row.askPeak = std::max(row.askPeak, static_cast<uint32_t>(std::max(0, askPeakSizes_.value(key, 0))));
    }
}

void DomBookMemory::fillFreshMap(const std::vector<DepthLevel>& levels, DomSizeMap& fresh, DomSizeMap& peaks)
{
    fresh.clear();
    fresh.reserve(static_cast<qsizetype>(levels.size()));
    for (const DepthLevel& level : levels) {
        // Leaving size 0 out makes a missing key and no size the same thing for the differences.
        if (!levelReadable(level) || level.size == 0)
            continue;
        const int64_t key = ladderPriceKey(level.price);
        fresh.insert(key, level.size);
        int& peak = peaks[key];
        peak = std::max(peak, level.size);
    }
}

void DomBookMemory::prunePeaks(double reference, double step, int visibleRows)
{
    if (bidPeakSizes_.size() <= kPeakPruneThreshold && askPeakSizes_.size() <= kPeakPruneThreshold)
        return;
    // With 40 rows of 0.25 the span is 0.25 * 540 = 135, so around 5000 the prices from 4865 to
    // 5135 stay. Both sides are pruned as soon as either is over the threshold.
    const double span = step * (visibleRows + kPeakKeepRowsBeyond);
    const int64_t lo = ladderPriceKey(reference - span);
    const int64_t hi = ladderPriceKey(reference + span);
    const auto outside = [lo, hi](const auto& entry) { return entry.key() < lo || entry.key() > hi; };
    bidPeakSizes_.removeIf(outside);
    askPeakSizes_.removeIf(outside);
}

void DomBookMemory::recordPulls(const DomSizeMap& previous, const DomSizeMap& fresh, bool bidSide, int64_t now)
{
    for (auto it = previous.cbegin(); it != previous.cend(); ++it) {
        // Only sizes are compared, so a fall caused by trades counts too. 20 falling to 13 is an
        // event of 7; 20 to 15 is below the minimum. A level that vanished counts in full.
        const int pulled = it.value() - fresh.value(it.key(), 0);
        if (pulled >= kPullMinSize)
            pullEvents_.push_front({ladderKeyPrice(it.key()), static_cast<double>(pulled), bidSide, now});
    }
}

void DomBookMemory::updateLiquidityGauges(const DomSizeMap& freshBids, const DomSizeMap& freshAsks, double mid,
                                          double t, bool rebase)
{
    double sum15 = 0;
    double sum20 = 0;
    double sum100 = 0;
    const auto add = [&](int64_t key, double d) {
        if (d == 0)
            return;
        // The distance is in whole ticks from the mid and the windows nest: a change at 10 ticks
        // enters all three sums, one at 18 only the last two. Added size counts as positive and
        // removed size as negative, on both sides alike.
        const long k = std::lround(std::fabs(ladderKeyPrice(key) - mid) / t);
        if (k <= 15)
            sum15 += d;
        if (k <= 20)
            sum20 += d;
        if (k <= 100)
            sum100 += d;
    };
    const auto diff = [&](const DomSizeMap& fresh, const DomSizeMap& previous) {
        for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
            add(it.key(), it.value() - previous.value(it.key(), 0));
        // Levels that vanished aren't in the fresh map, so the loop above misses them.
        for (auto it = previous.cbegin(); it != previous.cend(); ++it) {
            if (!fresh.contains(it.key()))
                add(it.key(), -it.value());
        }
    };
    // With a re-base or no tick the sums stay 0 and the gauges fade by 15%; the tick is also the
    // divisor in `add`.
    if (!rebase && t > 0) {
        diff(freshBids, prevBidSizes_);
        diff(freshAsks, prevAskSizes_);
    }
    liquidityFlow15_ = kGaugeWeight * sum15 + (1 - kGaugeWeight) * liquidityFlow15_;
    liquidityFlow20_ = kGaugeWeight * sum20 + (1 - kGaugeWeight) * liquidityFlow20_;
    liquidityFlow100_ = kGaugeWeight * sum100 + (1 - kGaugeWeight) * liquidityFlow100_;
    const double largest =
        std::max({1.0, std::fabs(liquidityFlow15_), std::fabs(liquidityFlow20_), std::fabs(liquidityFlow100_)});
    // Jumps to a larger value at once, sinks slowly and stays at 1 or above, so it can be divided
    // by.
    liquidityFlowScale_ = std::max(largest, kGaugeScaleDecay * liquidityFlowScale_);
}

} // namespace veltrane
