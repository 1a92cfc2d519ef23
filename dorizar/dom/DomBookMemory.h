// The ladder's per-price memories of the book: the peak and previous sizes of each side,
// the pulled liquidity, the liquidity gauges and the resting-depth profile, and how a
// book becomes the ladder's rows.
#pragma once

#include "dom/DomRow.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

namespace veltrane {

struct DepthLevel;
class DomFlowDetector;
class DomRowGrid;

using DomSizeMap = QHash<int64_t, int>; // price key → size

struct DomPullEvent {
    double price = 0;
    double size = 0;
    bool isBid = false;
    int64_t timeMs = 0;
};

// One book as the ladder takes it: where it is priced, on which tick, and whether it is a
// fresh start (a rebase: no changes or pulls are read against the book before).
struct DomBookStep {
    double reference = 0;
    double mid = 0;
    double tick = 0;
    double rowStep = 0;
    bool rebase = false;
    bool keepDepthProfile = false;
    int64_t nowMs = 0;
};

// Holds: the pulled-liquidity events are newest first and at most kMaxPullEvents; a peak
// is never below the size last seen at its price; once a side holds more than
// kPeakPruneThreshold peaks only those within the shown rows and 500 beyond stay; the
// gauge scale is at least 1 and decays slowly toward the largest gauge.
class DomBookMemory {
public:
    static constexpr std::size_t kMaxPullEvents = 200;
    static constexpr int kPeakPruneThreshold = 4000;

    // The book's rows on the grid (sizes, peaks, changes against the book before), and its
    // sides into the memories: peaks, pulls, the depth profile, the gauges and the sizes
    // the next book is read against.
    void take(const std::vector<DepthLevel>& bids, const std::vector<DepthLevel>& asks, const DomBookStep& step,
              const DomRowGrid& grid, std::vector<DomRow>& rows);

    // The last book's sizes and the peaks onto rows: rowOfKey(price key) gives a row of
    // `rows`, or -1 for none.
    template <typename RowOfKey>
    void spreadOverRows(std::vector<DomRow>& rows, RowOfKey rowOfKey) const
    {
        const auto addSizes = [&](const DomSizeMap& sizes, uint32_t DomRow::*field) {
            for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
                const int r = it.value() >= 1 ? rowOfKey(it.key()) : -1;
                if (r >= 0)
                    rows[size_t(r)].*field += uint32_t(it.value());
            }
        };
        const auto raisePeaks = [&](const DomSizeMap& peaks, uint32_t DomRow::*field) {
            for (auto it = peaks.cbegin(); it != peaks.cend(); ++it) {
                const int r = it.value() >= 1 ? rowOfKey(it.key()) : -1;
                if (r >= 0)
                    rows[size_t(r)].*field = std::max(rows[size_t(r)].*field, uint32_t(it.value()));
            }
        };
        addSizes(prevBidSizes_, &DomRow::bidSize);
        addSizes(prevAskSizes_, &DomRow::askSize);
        raisePeaks(bidPeakSizes_, &DomRow::bidPeak);
        raisePeaks(askPeakSizes_, &DomRow::askPeak);
    }

    // The last book's levels with size into the detector as one book; false, with nothing
    // handed over, while the detector is switched off.
    bool feedFlowDetector(DomFlowDetector& detector, double bid, double ask, double tick, int64_t nowMs) const;

    // Everything of the old market goes; the depth profile's version counts on.
    void forgetMarket();
    void forgetPeaks();
    // The depth profile switched off: its sides go, memory and all.
    void releaseDepthProfile();

    const DomSizeMap& bidPeakSizes() const { return bidPeakSizes_; }
    const DomSizeMap& askPeakSizes() const { return askPeakSizes_; }
    // The last book's sizes by price key.
    const DomSizeMap& prevBidSizes() const { return prevBidSizes_; }
    const DomSizeMap& prevAskSizes() const { return prevAskSizes_; }
    const std::deque<DomPullEvent>& pullEvents() const { return pullEvents_; }
    double liquidityFlow15() const { return liquidityFlow15_; }
    double liquidityFlow20() const { return liquidityFlow20_; }
    double liquidityFlow100() const { return liquidityFlow100_; }
    double liquidityFlowScale() const { return liquidityFlowScale_; }
    const DomSizeMap& depthProfileBids() const { return depthProfileBids_; }
    const DomSizeMap& depthProfileAsks() const { return depthProfileAsks_; }
    uint64_t depthProfileVersion() const { return depthProfileVersion_; }

private:
    void addSideToRows(const std::vector<DepthLevel>& levels, bool bidSide, bool rebase, const DomRowGrid& grid,
                       std::vector<DomRow>& rows);
    void raiseRowPeaks(const DomRowGrid& grid, std::vector<DomRow>& rows) const;
    static void fillFreshMap(const std::vector<DepthLevel>& levels, DomSizeMap& fresh, DomSizeMap& peaks);
    void prunePeaks(double reference, double step, int visibleRows);
    void recordPulls(const DomSizeMap& previous, const DomSizeMap& fresh, bool bidSide, int64_t now);
    void updateLiquidityGauges(const DomSizeMap& freshBids, const DomSizeMap& freshAsks, double mid, double t,
                               bool rebase);

    DomSizeMap bidPeakSizes_;
    DomSizeMap askPeakSizes_;
    DomSizeMap prevBidSizes_;
    DomSizeMap prevAskSizes_;
    std::deque<DomPullEvent> pullEvents_; // newest first
    double liquidityFlow15_ = 0;
    double liquidityFlow20_ = 0;
    double liquidityFlow100_ = 0;
    double liquidityFlowScale_ = 1;
    DomSizeMap depthProfileBids_;
    DomSizeMap depthProfileAsks_;
    uint64_t depthProfileVersion_ = 0;
};

} // namespace veltrane
