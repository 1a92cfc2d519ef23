// The tape lane's detector: prints of one futures symbol in, blocks, sweeps and absorptions
// out. Exact and deterministic: the same prints with the same times give the same events.
#pragma once

#include "voice/TapeThresholds.h"

#include <QList>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace veltrane {

struct TapeEvent {
    enum Kind : int32_t { Block = 0, Sweep = 1, Absorption = 2 };

    int32_t kind = Block;
    bool isBuy = false;     // the aggressor bought
    double lots = 0;
    double price = 0;       // block price, the price a sweep reached, the absorption level
    double fromPrice = 0;   // where a sweep started; `price` for the other kinds
    int32_t prices = 0;     // distinct prices of the window; 1 for an absorption
    int32_t ticks = 0;      // a sweep's extent; 0 for the other kinds
    int64_t timeMs = 0;     // lane time: the window's start or the absorption's due time

    bool operator==(const TapeEvent&) const = default;
};

inline constexpr int kTapeWindowLevels = 64;
inline constexpr int kTapeRingBuckets = 512;
inline constexpr int kTapeLevelSeconds = 32;

// The prints of one aggressor side that share one time.
struct TapePrintWindow {
    bool open = false;
    int64_t startMs = 0;
    double lots = 0;
    double low = 0;
    double high = 0;
    std::array<int64_t, kTapeWindowLevels> tickPrices{};
    std::array<double, kTapeWindowLevels> levelLots{};
    int32_t stored = 0;
    int32_t distinct = 0; // goes on counting past the stored levels
};

// Aggressive lots at one price and side, one bucket per epoch second.
struct LevelVolume {
    std::array<int64_t, kTapeLevelSeconds> seconds{};
    std::array<double, kTapeLevelSeconds> lots{};
    int64_t lastReportMs = -1;
    bool pending = false;
};

struct AbsorbCandidate {
    int64_t key = 0;
    bool isBuy = false;
    double price = 0;
    int64_t dueMs = 0;
    double lots = 0;
};

// The price range traded in one 100 ms of lane time.
struct PriceRangeBucket {
    int64_t id = -1;
    double low = 0;
    double high = 0;
};

class TapeLane {
public:
    TapeLane();

    // Forgets windows, counted volume, candidates, cooldowns and the ring.
    void reset();
    // One print; `tsUs` is its own time (0 or less when the feed gave none, then `wallMs`
    // stands in). Events are appended to `events` when it is given.
    void onPrint(double price, double size, bool isBuy, int64_t tsUs, QList<TapeEvent>* events, int64_t wallMs);
    // Runs the lane's clock on without a print.
    void advance(int64_t nowMs, QList<TapeEvent>* events);

    // The latest print time seen; it never goes back.
    int64_t latestMs() const { return latestMs_; }
    // Prints that came without a time of their own since the last reset.
    int64_t untimedPrints() const { return untimedPrints_; }
    // Absorption candidates waiting for their report time.
    int openCandidates() const { return int(candidates_.size()); }

    // The owner assigns these and calls reset when they change.
    TapeThresholds thresholds;

private:
    double tickSize() const;
    int64_t levelKey(double price, bool isBuy) const;
    void closeWindow(bool isBuy, QList<TapeEvent>* events);
    void trackAbsorption(double price, double size, bool isBuy, int64_t t);
    void flushAbsorptions(int64_t nowMs, QList<TapeEvent>* events);
    void clearPending(int64_t key);

    std::array<TapePrintWindow, 2> windows_{}; // 0: the aggressor sold, 1: bought
    std::unordered_map<int64_t, LevelVolume> levels_;
    std::vector<AbsorbCandidate> candidates_;
    std::array<PriceRangeBucket, kTapeRingBuckets> ring_{};
    int64_t latestMs_ = 0;
    int64_t untimedPrints_ = 0;
};

} // namespace veltrane
