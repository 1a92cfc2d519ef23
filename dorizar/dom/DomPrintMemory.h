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

struct DomPrintMemory {
    int64_t brokerTradeUntilMs = 0;
    double lastTradePrice = 0;
    bool lastTradeIsBuy = true;
    int64_t lastTradeMs = 0;
    int64_t lastTradeRowKey = 0;
    bool lastTradeRowChanged = false;
    bool lastTradeRowIsBuy = true;
    double lastTradeSize = 0;
    std::deque<DomSecondBucket> secondBuckets;
    std::deque<DomPrintSize> recentPrintSizes;
    DomProfile sessionProfile;
    double maxPriceDelta = 1;
    bool profileDirty = false;
    double vwapNotional = 0;
    double vwapVolume = 0;
    double sessionVwap = 0;
    double avgPrintSize = 0;
    std::deque<DomMtfPrint> mtfPrints;
    std::deque<FootprintBar> footprintBars;
    std::deque<DomRenkoPrint> renkoPrints;
    QHash<int64_t, SizeCluster> clusters;
    uint64_t printSeq = 0;
    std::array<DomProfile, 4> recentSlots;
    int64_t slotStartMs = 0;
    int slotIndex = 0;
    int64_t slotLengthMs = 15000;
    QHash<int64_t, DomPriceFlow> priceFlow;
    std::deque<DomTapePrint> tape;
    std::deque<DomSignedPrint> recentSignedPrints;
    QHash<int64_t, int> bucketByPrice;
    int64_t bucketVolume = 0;
    QList<DomVolumeBucket> volumeBuckets;
    bool volumeBucketsDirty = true;
};

} // namespace veltrane
