// Trade ingest: one pass per print over every trade-driven memory the renderer draws from.
#include "dom/DomV2Window.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr int64_t kBrokerTradeHoldMs = 5000;
constexpr std::size_t kMaxSecondBuckets = 90;
constexpr std::size_t kMaxRecentPrintSizes = 1000;
constexpr int64_t kFlowDetectorMaxAgeMs = 2000;
constexpr int64_t kMtfWindowMs = 1'800'000;
constexpr std::size_t kMaxMtfPrints = 250'000;
constexpr std::size_t kMaxFootprintBars = 45;
constexpr int64_t kRenkoWindowMs = 900'000;
constexpr double kAvgPrintWeight = 0.01;
constexpr double kCryptoBigMultiple = 40;
constexpr int kMaxSlotSteps = 5;
constexpr int64_t kPriceFlowFadeMs = 30'000;
constexpr std::size_t kMaxTape = 2048;
constexpr std::size_t kMaxSignedPrints = 128;
constexpr qsizetype kMaxVolumeBuckets = 3;

// Truncates toward zero, saturating at the int range.
int saturatedInt(double v)
{
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(std::trunc(v), lo, hi));
}

bool sweepDue(uint64_t printSeq)
{
    return (printSeq & 0xFF) == 0;
}

int64_t volumeBucketSizeFor(const QString& symbol)
{
    const QString s = symbol.trimmed().toUpper();
    if (s.startsWith(u"ES") || s.startsWith(u"MES"))
        return 3000;
    if (s.startsWith(u"NQ") || s.startsWith(u"MNQ"))
        return 1500;
    return 1000;
}

} // namespace

void DomV2Window::ingestTrade(const QString& symbol, double price, double size, bool isBuy, bool brokerDirect)
{
    ingestTradeAtTime(symbol, price, size, isBuy, -1, brokerDirect);
}

void DomV2Window::ingestTradeAtTime(const QString& symbol, double price, double size, bool isBuy, qint64 mtfTimeMs,
                                    bool brokerDirect)
{
    if (!symbol.isEmpty() && !symbol_.isEmpty() && !ladderSymbolMatches(symbol_, symbol))
        return;
    // An unreadable or non-positive price would poison the VWAP and every per-price memory.
    if (!std::isfinite(price) || price <= 0 || !std::isfinite(size) || size <= 0)
        return;
    const int64_t now = depthClockMs();
    if (brokerDirect)
        brokerTradeUntilMs_ = now + kBrokerTradeHoldMs;
    else if (relayTradeIsDuplicate(now, brokerTradeUntilMs_))
        return;

    const int64_t tradeMs = mtfTimeMs >= 1 ? mtfTimeMs : now;
    const int64_t key = ladderPriceKey(price);
    lastTradePrice_ = price;
    lastTradeIsBuy_ = isBuy;

    addToSecondBucket(now, size, isBuy);
    recentPrintSizes_.push_back({size, isBuy});
    if (recentPrintSizes_.size() > kMaxRecentPrintSizes)
        recentPrintSizes_.pop_front();

    DomBuySell& level = sessionProfile_[key];
    (isBuy ? level.buy : level.sell) += size;
    maxPriceDelta_ = std::max(maxPriceDelta_, std::fabs(level.buy - level.sell));
    profileDirty_ = true;

    if (flowDetector_.config().enabled && now - tradeMs <= kFlowDetectorMaxAgeMs)
        flowDetector_.onTrade(key, size, isBuy, now);

    if (mtfVaOn_ && !screenshotMode_) {
        mtfPrints_.push_back({price, size, tradeMs});
        while (!mtfPrints_.empty() && now - mtfPrints_.front().timeMs > kMtfWindowMs)
            mtfPrints_.pop_front();
        while (mtfPrints_.size() > kMaxMtfPrints)
            mtfPrints_.pop_front();
    }
    if (!screenshotMode_)
        addToFootprint(price, size, isBuy, tradeMs);

    vwapNotional_ += price * size;
    vwapVolume_ += size;
    if (vwapVolume_ > 0)
        sessionVwap_ = vwapNotional_ / vwapVolume_;
    avgPrintSize_ = avgPrintSize_ <= 0 ? size : kAvgPrintWeight * size + (1 - kAvgPrintWeight) * avgPrintSize_;

    if (size >= clusterMinPrint_)
        addToCluster(price, size, isBuy);
    addToRecentSlot(key, size, isBuy, now);

    const double step = rowStep();
    const int64_t rowKey = step > 0 ? ladderPriceKey(std::round(price / step) * step) : key;
    lastTradeRowChanged_ = rowKey != lastTradeRowKey_;
    lastTradeRowKey_ = rowKey;
    lastTradeRowIsBuy_ = isBuy;
    lastTradeSize_ = size;

    addToPriceFlow(key, size, isBuy, tradeMs, now);

    tape_.push_back({price, size, isBuy, tradeMs});
    if (tape_.size() > kMaxTape)
        tape_.pop_front();
    const int signedSize = saturatedInt(isBuy ? size : -size);
    recentSignedPrints_.push_back({price, signedSize});
    if (recentSignedPrints_.size() > kMaxSignedPrints)
        recentSignedPrints_.pop_front();

    if (volumeBucketsOn_)
        addToVolumeBucket(key, signedSize, size);
    repaintSoon_ = true;
}

void DomV2Window::takeRecentPrints(const DomV2Window& other)
{
    if (&other == this || !tape_.empty() || other.tape_.empty() || symbol_.isEmpty()
        || symbol_.compare(other.symbol_, Qt::CaseInsensitive) != 0)
        return;
    tape_ = other.tape_;
    const DomTapePrint& last = tape_.back();
    lastTradePrice_ = last.price;
    lastTradeIsBuy_ = last.isBuy;
    lastTradeSize_ = last.size;
    const double step = rowStep();
    const int64_t key = ladderPriceKey(last.price);
    lastTradeRowKey_ = step > 0 ? ladderPriceKey(std::round(last.price / step) * step) : key;
    lastTradeRowIsBuy_ = last.isBuy;
    lastTradeRowChanged_ = true;
    repaintSoon_ = true;
}

void DomV2Window::addToSecondBucket(int64_t now, double size, bool isBuy)
{
    const int64_t second = now - now % 1000;
    if (secondBuckets_.empty() || secondBuckets_.back().secondMs != second) {
        secondBuckets_.push_back({second, 0, 0});
        while (secondBuckets_.size() > kMaxSecondBuckets)
            secondBuckets_.pop_front();
    }
    DomSecondBucket& bucket = secondBuckets_.back();
    (isBuy ? bucket.buy : bucket.sell) += size;
}

void DomV2Window::addToFootprint(double price, double size, bool isBuy, int64_t tradeMs)
{
    const int64_t minute = tradeMs / 60000;
    if (footprintBars_.empty() || footprintBars_.back().timeKey != minute) {
        FootprintBar bar;
        bar.timeKey = minute;
        bar.high = price;
        bar.low = price;
        bar.tick = tickInUse();
        footprintBars_.push_back(std::move(bar));
        while (footprintBars_.size() > kMaxFootprintBars)
            footprintBars_.pop_front();
    }
    FootprintBar& bar = footprintBars_.back();
    const int64_t levelKey = std::llround(price / bar.tick);
    DomBuySell& level = bar.levels[levelKey];
    (isBuy ? level.buy : level.sell) += size;
    if (level.buy + level.sell > bar.maxLevelVolume) {
        bar.maxLevelVolume = level.buy + level.sell;
        bar.pocKey = levelKey;
    }
    bar.high = std::max(bar.high, price);
    bar.low = bar.low <= 0 ? price : std::min(bar.low, price);

    if (fpBrick_ > 0) {
        renkoPrints_.push_back({tradeMs, price, size, isBuy});
        while (!renkoPrints_.empty() && tradeMs - renkoPrints_.front().timeMs > kRenkoWindowMs)
            renkoPrints_.pop_front();
    }
}

void DomV2Window::addToCluster(double price, double size, bool isBuy)
{
    ++printSeq_;
    const double grid = clusterGridTicks_ * (bookTick_ > 0 ? bookTick_ : 0.25);
    SizeCluster& cluster = clusters_[ladderPriceKey(std::round(price / grid) * grid)];
    cluster.lastSeq = printSeq_;
    cluster.updateSeq = printSeq_;
    cluster.lastIsBuy = isBuy;
    cluster.lastSize = size;
    cluster.totalVolume += size;
    cluster.netVolume += isBuy ? size : -size;
    const double big = isCrypto_ ? std::max(avgPrintSize_ * kCryptoBigMultiple, 1e-9) : clusterBigVolume_;
    if (!cluster.isBig && cluster.totalVolume >= big)
        cluster.isBig = true;

    if (!sweepDue(printSeq_))
        return;
    const uint64_t staleAfter = static_cast<uint64_t>(std::max(0, clusterStaleFactor_ * fadePrints_));
    clusters_.removeIf([&](const auto& entry) { return printSeq_ - entry.value().lastSeq > staleAfter; });
}

void DomV2Window::addToRecentSlot(int64_t key, double size, bool isBuy, int64_t now)
{
    if (slotStartMs_ == 0)
        slotStartMs_ = now;
    for (int i = 0; i < kMaxSlotSteps && now - slotStartMs_ >= slotLengthMs_; ++i) {
        slotIndex_ = (slotIndex_ + 1) % static_cast<int>(recentSlots_.size());
        recentSlots_[slotIndex_].clear();
        slotStartMs_ += slotLengthMs_;
    }
    if (now - slotStartMs_ >= slotLengthMs_) {
        for (DomProfile& slot : recentSlots_)
            slot.clear();
        slotStartMs_ = now;
        slotIndex_ = 0;
    }
    DomBuySell& level = recentSlots_[slotIndex_][key];
    (isBuy ? level.buy : level.sell) += size;
}

void DomV2Window::addToPriceFlow(int64_t key, double size, bool isBuy, int64_t tradeMs, int64_t now)
{
    const uint64_t fade = static_cast<uint64_t>(std::max(0, fadePrints_));
    DomPriceFlow& flow = priceFlow_[key];
    const bool stale = tapePacedFade_ ? (flow.seq != 0 && printSeq_ - flow.seq > fade)
                                      : now - flow.timeMs > kPriceFlowFadeMs;
    if (stale)
        flow.signedVolume = 0;
    flow.signedVolume += isBuy ? size : -size;
    flow.timeMs = tradeMs;
    flow.seq = printSeq_;
    lastTradeMs_ = now;

    if (!sweepDue(printSeq_))
        return;
    priceFlow_.removeIf([&](const auto& entry) {
        const DomPriceFlow& f = entry.value();
        return tapePacedFade_ ? printSeq_ - f.seq > fade : now - f.timeMs > kPriceFlowFadeMs;
    });
}

void DomV2Window::addToVolumeBucket(int64_t key, int signedSize, double size)
{
    bucketByPrice_[key] += signedSize;
    bucketVolume_ += saturatedInt(size);
    if (bucketVolume_ < volumeBucketSizeFor(symbol_))
        return;
    volumeBuckets_.append({std::move(bucketByPrice_), bucketVolume_});
    bucketByPrice_ = {};
    bucketVolume_ = 0;
    while (volumeBuckets_.size() > kMaxVolumeBuckets)
        volumeBuckets_.removeFirst();
}

} // namespace veltrane
