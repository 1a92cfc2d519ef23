// What the ladder keeps of the prints: the last trade, the session's profile and VWAP,
// the footprint bars, the size clusters, the recent slots and price flow, the tape and
// the volume buckets, each keyed as the renderer reads it.
#pragma once

#include "marketdata/Mag7Tracker.h"

#include <QHash>
#include <QList>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace veltrane {

using DomBuySell = BuySellVolume;
using DomProfile = QHash<int64_t, DomBuySell>; // price key → traded buy/sell

struct DomSecondBucket {
    int64_t secondMs = 0;
    double buy = 0;
    double sell = 0;
};

struct DomPrintSize {
    double size = 0;
    bool isBuy = false;
};

struct DomMtfPrint {
    double price = 0;
    double size = 0;
    int64_t timeMs = 0;
};

// One minute (or one renko brick) of prints by level; level key = llround(price / tick).
struct FootprintBar {
    int64_t timeKey = 0;
    QHash<int64_t, DomBuySell> levels;
    double maxLevelVolume = 0;
    int64_t pocKey = 0;
    double high = 0;
    double low = 0; // 0: unset
    double tick = 0.25;
    bool flag = false; // a renko brick still forming
};

// Adds one print to a footprint bar: its level, point of control and range.
void addPrintToFootprintBar(FootprintBar& bar, double price, double size, bool isBuy);

struct DomRenkoPrint {
    int64_t timeMs = 0;
    double price = 0;
    double size = 0;
    bool isBuy = false;
};

struct SizeCluster {
    uint64_t lastSeq = 0;
    bool lastIsBuy = false;
    double lastSize = 0;
    double totalVolume = 0;
    double netVolume = 0; // buys positive
    bool isBig = false;
    uint64_t updateSeq = 0;
};

struct DomPriceFlow {
    double signedVolume = 0;
    int64_t timeMs = 0;
    uint64_t seq = 0;
};

struct DomTapePrint {
    double price = 0;
    double size = 0;
    bool isBuy = false;
    int64_t timeMs = 0;
};

struct DomSignedPrint {
    double price = 0;
    int signedSize = 0;
};

struct DomVolumeBucket {
    QHash<int64_t, int> byPrice; // price key → signed volume
    int64_t volume = 0;
};

// One print as the ladder takes it, with what the rules of this ladder make of it.
struct DomPrintIn {
    double price = 0;
    double size = 0;
    bool isBuy = false;
    int64_t tradeMs = 0; // when it traded
    int64_t nowMs = 0;   // when the ladder took it
};

struct DomPrintRules {
    bool keepMtfPrints = false;
    bool keepFootprint = true;
    bool keepRenkoPrints = false;
    bool keepVolumeBuckets = false;
    // Price flow fades by prints (fadePrints of them) rather than by 30 s.
    bool tapePacedFade = false;
    int fadePrints = 0;
    double rowStep = 0;       // the last trade's row key
    double footprintTick = 0.25;
    double clusterTick = 0.25;
    int clusterGridTicks = 1;
    double clusterMinPrint = 0;
    double clusterBigVolume = 0;
    int clusterStaleFactor = 10;
    bool crypto = false;
    int64_t volumeBucketSize = 1000;
};

// Holds: every memory is bounded (the tape 2048 prints, the second buckets 90, the
// footprint 45 bars, the recent sizes 1000, the signed prints 128, three closed volume
// buckets, the multi-window prints 30 minutes and 250,000); the session VWAP is the
// notional over the volume, or 0 while the ladder shows none; the print sequence only
// grows until the market changes; the recent slot index is always a slot's.
class DomPrintMemory {
public:
    static constexpr std::size_t kMaxTape = 2048;
    static constexpr std::size_t kMaxSecondBuckets = 90;
    static constexpr std::size_t kMaxFootprintBars = 45;

    // A relayed print within 5 s of one straight from the broker is the same print; true
    // when this one is to be taken.
    bool admit(bool brokerDirect, int64_t nowMs);
    static bool relayIsDuplicate(int64_t nowMs, int64_t brokerTradeUntilMs);
    // One pass over every trade-driven memory.
    void record(const DomPrintIn& print, const DomPrintRules& rules);
    // The tape and the last trade of another ladder's memory, nothing of its sums.
    void takeTapeOf(const DomPrintMemory& other, double rowStep);

    // Everything of the old market goes, the signed prints strip aside (the first book clears it).
    void forgetMarket();
    // A new session: no VWAP, no profile.
    void startNewSession();
    // The first book of a market: its volume buckets and signed prints start afresh.
    void startFirstBook();
    // The VWAP shows again from the sums (0 without volume), or not until they move.
    void refreshVwap() { sessionVwap_ = vwapVolume_ > 0 ? vwapNotional_ / vwapVolume_ : 0; }
    void hideVwap() { sessionVwap_ = 0; }

    // Session history: a print into the profile alone, or into the VWAP sums too.
    const DomBuySell& addToProfile(int64_t key, double size, bool isBuy);
    void addToVwap(double price, double size);
    void clearProfile();
    void resetMaxPriceDelta() { maxPriceDelta_ = 1; }

    // Back-filled minutes before (or replacing) the live ones, the newest `kept` staying.
    void takeBackfilledBars(std::vector<FootprintBar> run, std::size_t kept);
    static void mergeFootprintBar(FootprintBar& destination, const FootprintBar& source);
    // The footprint bars gathered into bars of `minutes`, each with its own point of control.
    std::vector<FootprintBar> footprintBarsOf(int minutes) const;
    void clearRenkoPrints() { renkoPrints_.clear(); }
    // The multi-window prints go and their memory with them, not just the items.
    void releaseMtfPrints() { std::deque<DomMtfPrint>().swap(mtfPrints_); }
    void dropRenkoPrintsBefore(int64_t ms);

    // What the paint snapshot has not yet taken.
    void markProfileChanged() { profileDirty_ = true; }
    void markBucketsChanged() { volumeBucketsDirty_ = true; }
    void clearChangeMarks()
    {
        profileDirty_ = false;
        volumeBucketsDirty_ = false;
    }

    int64_t brokerTradeUntilMs() const { return brokerTradeUntilMs_; }
    double lastTradePrice() const { return lastTradePrice_; }
    // The last trade's price, else `fallback` (the book's reference) before any trade.
    double lastTradeOr(double fallback) const { return lastTradePrice_ > 0 ? lastTradePrice_ : fallback; }
    bool lastTradeIsBuy() const { return lastTradeIsBuy_; }
    int64_t lastTradeMs() const { return lastTradeMs_; }
    int64_t lastTradeRowKey() const { return lastTradeRowKey_; }
    bool lastTradeRowChanged() const { return lastTradeRowChanged_; }
    bool lastTradeRowIsBuy() const { return lastTradeRowIsBuy_; }
    double lastTradeSize() const { return lastTradeSize_; }
    const std::deque<DomSecondBucket>& secondBuckets() const { return secondBuckets_; }
    const std::deque<DomPrintSize>& recentPrintSizes() const { return recentPrintSizes_; }
    const DomProfile& sessionProfile() const { return sessionProfile_; }
    double maxPriceDelta() const { return maxPriceDelta_; }
    bool profileDirty() const { return profileDirty_; }
    double vwapNotional() const { return vwapNotional_; }
    double vwapVolume() const { return vwapVolume_; }
    double sessionVwap() const { return sessionVwap_; }
    double avgPrintSize() const { return avgPrintSize_; }
    const std::deque<DomMtfPrint>& mtfPrints() const { return mtfPrints_; }
    const std::deque<FootprintBar>& footprintBars() const { return footprintBars_; }
    const std::deque<DomRenkoPrint>& renkoPrints() const { return renkoPrints_; }
    const QHash<int64_t, SizeCluster>& clusters() const { return clusters_; }
    uint64_t printSeq() const { return printSeq_; }
    const std::array<DomProfile, 4>& recentSlots() const { return recentSlots_; }
    int64_t slotStartMs() const { return slotStartMs_; }
    int slotIndex() const { return slotIndex_; }
    int64_t slotLengthMs() const { return slotLengthMs_; }
    const QHash<int64_t, DomPriceFlow>& priceFlow() const { return priceFlow_; }
    const std::deque<DomTapePrint>& tape() const { return tape_; }
    const std::deque<DomSignedPrint>& recentSignedPrints() const { return recentSignedPrints_; }
    const QHash<int64_t, int>& bucketByPrice() const { return bucketByPrice_; }
    int64_t bucketVolume() const { return bucketVolume_; }
    const QList<DomVolumeBucket>& volumeBuckets() const { return volumeBuckets_; }
    bool volumeBucketsDirty() const { return volumeBucketsDirty_; }

private:
    void addToSecondBucket(int64_t now, double size, bool isBuy);
    void addToFootprint(const DomPrintIn& print, const DomPrintRules& rules);
    void addToCluster(double price, double size, bool isBuy, const DomPrintRules& rules);
    void addToRecentSlot(int64_t key, double size, bool isBuy, int64_t now);
    void addToPriceFlow(int64_t key, const DomPrintIn& print, const DomPrintRules& rules);
    void addToVolumeBucket(int64_t key, int signedSize, double size, int64_t bucketSize);
    void setLastTradeRow(double price, bool isBuy, double rowStep);

    int64_t brokerTradeUntilMs_ = 0;
    double lastTradePrice_ = 0;
    bool lastTradeIsBuy_ = true;
    int64_t lastTradeMs_ = 0;
    int64_t lastTradeRowKey_ = 0;
    bool lastTradeRowChanged_ = false;
    bool lastTradeRowIsBuy_ = true;
    double lastTradeSize_ = 0;
    std::deque<DomSecondBucket> secondBuckets_;
    std::deque<DomPrintSize> recentPrintSizes_;
    DomProfile sessionProfile_;
    double maxPriceDelta_ = 1;
    bool profileDirty_ = false;
    double vwapNotional_ = 0;
    double vwapVolume_ = 0;
    double sessionVwap_ = 0;
    double avgPrintSize_ = 0;
    std::deque<DomMtfPrint> mtfPrints_;
    std::deque<FootprintBar> footprintBars_;
    std::deque<DomRenkoPrint> renkoPrints_;
    QHash<int64_t, SizeCluster> clusters_;
    uint64_t printSeq_ = 0;
    std::array<DomProfile, 4> recentSlots_;
    int64_t slotStartMs_ = 0;
    int slotIndex_ = 0;
    int64_t slotLengthMs_ = 15000;
    QHash<int64_t, DomPriceFlow> priceFlow_;
    std::deque<DomTapePrint> tape_;
    std::deque<DomSignedPrint> recentSignedPrints_;
    QHash<int64_t, int> bucketByPrice_;
    int64_t bucketVolume_ = 0;
    QList<DomVolumeBucket> volumeBuckets_;
    bool volumeBucketsDirty_ = true;
};

} // namespace veltrane
