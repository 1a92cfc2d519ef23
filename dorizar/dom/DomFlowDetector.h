// Iceberg refills and stop runs, read off the ladder's own depth frames and prints.
// A plain value with no Qt parts; all times are depth-clock milliseconds.
#pragma once

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace veltrane {

// Thresholds for both patterns: ib fields steer icebergs, sr fields stop runs, and fadeMs and
// maxMarks apply to both. Fields ending in Frac are shares of 1, while srPulledPct is out of 100.
struct DomFlowConfig {
    bool enabled = true;
    int ibMinRefills = 3;
    double ibConsumedMult = 2.5;
    int ibWindowMs = 30000;
    double ibMinShow = 5;
    int ibHoldMs = 8000;
    double ibDrawFrac = 0.4;
    double ibRefillFrac = 0.8;
    int ibRefillGapMs = 4000;
    double ibTradedFrac = 0.5;
    int srMinLevels = 4;
    int srWindowMs = 1500;
    int srPulledPct = 50;
    double srFilledFrac = 0.5;
    int srHoldMs = 2500;
    int fadeMs = 4000;
    int maxMarks = 8;

    // Clamps every field, in field order.
    void sanitize();

    friend bool operator==(const DomFlowConfig&, const DomFlowConfig&) = default;
};

// What one price on one side has shown so far. A time of 0 means it has not happened.
struct FlowLevelState {
    double peak = 0;
    double prevSize = 0;
    double lastNonZeroSize = 0;
    double tradedTotal = 0;
    // Sum of prints with no gap longer than srWindowMs between them; readers must compare
    // lastTradeMs first, as it is not cleared when trading stops.
    double tradedRecent = 0;
    // Belongs, with drawPeak and drawLow, to the latest drawdown and is set afresh when one opens.
    double drawTraded = 0;
    // Prints since the last depth update, handed over and zeroed by the next one.
    double pendingTraded = 0;
    double drawPeak = 0;
    double drawLow = 0;
    int64_t historyStartMs = 0;
    int64_t lastUpdateMs = 0;
    int64_t lastPositiveMs = 0;
    int64_t drawStartMs = 0;
    int64_t lastCycleMs = 0;
    int64_t lastTradeMs = 0;
    int64_t emptySinceMs = 0;
    uint64_t generation = 0;
    // Counts since the history last restarted, when it goes back to 1 rather than 0 because the
    // current frame is its first.
    int updates = 0;
    int cycles = 0;
    bool inDrawdown = false;
    bool wasConfirmed = false;
};

// One side's run: extreme is the best price in the window and current is where the touch stands.
// It can stay active after the move stops, so that its mark can hold and fade.
struct FlowSweepTracker {
    bool active = false;
    double extreme = 0;
    double current = 0;
    int levels = 0;
    int emptied = 0;
    int samples = 0;
    int64_t startMs = 0;
    // Last frame in which the span grew by a whole tick. Hold and fade count from here, not from
    // startMs.
    int64_t lastExtendMs = 0;
    bool confirmed = false;
};

struct FlowMark {
    enum Kind : uint8_t { Iceberg = 0, StopRun = 1 };
    enum State : uint8_t { Forming = 0, Confirmed = 1, Faded = 2 };

    uint8_t kind = Iceberg;
    uint8_t state = Forming;
    bool isBid = false;
    double price1 = 0;
    // Same as price1 for an iceberg; for a stop run, the extreme that price1 has moved away from.
    double price2 = 0;
    int count = 0;
    // For an iceberg, printed volume over its peak, which can pass 1; for a stop run, the share of
    // levels emptied.
    double ratio = 0;
    int64_t timeMs = 0;
    int64_t fadeStartMs = 0;

    bool isVisible(int64_t nowMs, const DomFlowConfig& config) const;
};

// "SR" for a stop run, "IB" for an iceberg.
const char* flowMarkCode(const FlowMark& mark);

class DomFlowDetector {
public:
    using Config = DomFlowConfig;

    DomFlowDetector();

    void setConfig(const Config& config);
    const Config& config() const { return config_; }
    void reset();

    // One accepted book: beginBook, onLevel for every level with size, then onBook.
    void beginBook();
    void onLevel(int64_t priceKey, bool isBid, double size, int64_t nowMs);
    // Older names of the two calls above.
    void beginFrame() { beginBook(); }
    void setLevel(int64_t priceKey, bool isBid, double size, int64_t nowMs) { onLevel(priceKey, isBid, size, nowMs); }
    void onBook(double bestBid, double bestAsk, double tick, int64_t nowMs);
    void onTrade(int64_t priceKey, double size, bool isBuy, int64_t nowMs);

    // The list is cleared and refilled by onBook, so copy a mark to keep it across frames.
    const std::vector<FlowMark>& marks() const { return marks_; }
    bool hasMarks() const { return !marks_.empty(); }
    std::size_t levelCount() const { return levels_.size(); }
    // Null when the level is not kept. The pointer lasts until that level is pruned or the
    // detector is reset.
    const FlowLevelState* level(int64_t priceKey, bool isBid) const;
    const FlowSweepTracker& bidTracker() const { return bidTracker_; }
    const FlowSweepTracker& askTracker() const { return askTracker_; }

private:
    struct Sample {
        int64_t timeMs = 0;
        double bestBid = 0;
        double bestAsk = 0;
    };

    void updateLevel(FlowLevelState& level, double size, int64_t nowMs);
    void sampleSweep(double bestBid, double bestAsk, double tick, int64_t nowMs);
    void evaluateSweep(FlowSweepTracker& tracker, bool bidSide, double extreme, double current, double tick,
                       int64_t nowMs);
    void buildMarks(int64_t nowMs);
    void emitSweepMark(FlowSweepTracker& tracker, bool bidSide, int64_t nowMs);
    void pruneLevels(int64_t nowMs);

    Config config_;
    std::unordered_map<int64_t, FlowLevelState> levels_; // level key = price key × 2 + side
    std::vector<FlowMark> marks_;
    std::deque<Sample> samples_;
    FlowSweepTracker bidTracker_;
    FlowSweepTracker askTracker_;
    int64_t lastPruneMs_ = 0;
    // Number of the current book; a level carrying another number was not in it.
    uint64_t generation_ = 0;
};

} // namespace veltrane
