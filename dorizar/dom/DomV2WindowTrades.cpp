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
    if (!symbol.isEmpty() && !identity_.symbol.isEmpty() && !ladderSymbolMatches(identity_.symbol, symbol))
        return;
    // An unreadable or non-positive price would poison the VWAP and every per-price memory.
    if (!std::isfinite(price) || price <= 0 || !std::isfinite(size) || size <= 0)
        return;
    const int64_t now = depthClockMs();
    if (brokerDirect)
        prints_.brokerTradeUntilMs = now + kBrokerTradeHoldMs;
    else if (relayTradeIsDuplicate(now, prints_.brokerTradeUntilMs))
        return;

    const int64_t tradeMs = mtfTimeMs >= 1 ? mtfTimeMs : now;
    const int64_t key = ladderPriceKey(price);
    prints_.lastTradePrice = price;
    prints_.lastTradeIsBuy = isBuy;

    addToSecondBucket(now, size, isBuy);
    prints_.recentPrintSizes.push_back({size, isBuy});
    if (prints_.recentPrintSizes.size() > kMaxRecentPrintSizes)
        prints_.recentPrintSizes.pop_front();

    DomBuySell& level = prints_.sessionProfile[key];
    (isBuy ? level.buy : level.sell) += size;
    prints_.maxPriceDelta = std::max(prints_.maxPriceDelta, std::fabs(level.buy - level.sell));
    prints_.profileDirty = true;

    if (flowDetector_.config().enabled && now - tradeMs <= kFlowDetectorMaxAgeMs)
        flowDetector_.onTrade(key, size, isBuy, now);

    if (switches_.mtfVa && !modes_.screenshot) {
        prints_.mtfPrints.push_back({price, size, tradeMs});
        while (!prints_.mtfPrints.empty() && now - prints_.mtfPrints.front().timeMs > kMtfWindowMs)
            prints_.mtfPrints.pop_front();
        while (prints_.mtfPrints.size() > kMaxMtfPrints)
            prints_.mtfPrints.pop_front();
    }
    if (!modes_.screenshot)
        addToFootprint(price, size, isBuy, tradeMs);

    prints_.vwapNotional += price * size;
    prints_.vwapVolume += size;
    if (prints_.vwapVolume > 0)
        prints_.sessionVwap = prints_.vwapNotional / prints_.vwapVolume;
    prints_.avgPrintSize =
        prints_.avgPrintSize <= 0 ? size : kAvgPrintWeight * size + (1 - kAvgPrintWeight) * prints_.avgPrintSize;

    if (size >= constants_.clusterMinPrint)
        addToCluster(price, size, isBuy);
    addToRecentSlot(key, size, isBuy, now);

    const double step = rowStep();
    const int64_t rowKey = step > 0 ? ladderPriceKey(std::round(price / step) * step) : key;
    prints_.lastTradeRowChanged = rowKey != prints_.lastTradeRowKey;
    prints_.lastTradeRowKey = rowKey;
    prints_.lastTradeRowIsBuy = isBuy;
    prints_.lastTradeSize = size;

    addToPriceFlow(key, size, isBuy, tradeMs, now);

    prints_.tape.push_back({price, size, isBuy, tradeMs});
    if (prints_.tape.size() > kMaxTape)
        prints_.tape.pop_front();
    const int signedSize = saturatedInt(isBuy ? size : -size);
    prints_.recentSignedPrints.push_back({price, signedSize});
    if (prints_.recentSignedPrints.size() > kMaxSignedPrints)
        prints_.recentSignedPrints.pop_front();

    if (switches_.volumeBuckets)
        addToVolumeBucket(key, signedSize, size);
    frames_.repaintSoon = true;
}

void DomV2Window::takeRecentPrints(const DomV2Window& other)
{
    if (&other == this || !prints_.tape.empty() || other.prints_.tape.empty() || identity_.symbol.isEmpty()
        || identity_.symbol.compare(other.identity_.symbol, Qt::CaseInsensitive) != 0)
        return;
    prints_.tape = other.prints_.tape;
    const DomTapePrint& last = prints_.tape.back();
    prints_.lastTradePrice = last.price;
    prints_.lastTradeIsBuy = last.isBuy;
    prints_.lastTradeSize = last.size;
    const double step = rowStep();
    const int64_t key = ladderPriceKey(last.price);
    prints_.lastTradeRowKey = step > 0 ? ladderPriceKey(std::round(last.price / step) * step) : key;
    prints_.lastTradeRowIsBuy = last.isBuy;
    prints_.lastTradeRowChanged = true;
    frames_.repaintSoon = true;
}

void DomV2Window::addToSecondBucket(int64_t now, double size, bool isBuy)
{
    const int64_t second = now - now % 1000;
    if (prints_.secondBuckets.empty() || prints_.secondBuckets.back().secondMs != second) {
        prints_.secondBuckets.push_back({second, 0, 0});
        while (prints_.secondBuckets.size() > kMaxSecondBuckets)
            prints_.secondBuckets.pop_front();
    }
    DomSecondBucket& bucket = prints_.secondBuckets.back();
    (isBuy ? bucket.buy : bucket.sell) += size;
}

void DomV2Window::addToFootprint(double price, double size, bool isBuy, int64_t tradeMs)
{
    const int64_t minute = tradeMs / 60000;
    if (prints_.footprintBars.empty() || prints_.footprintBars.back().timeKey != minute) {
        FootprintBar bar;
        bar.timeKey = minute;
        bar.high = price;
        bar.low = price;
        bar.tick = tickInUse();
        prints_.footprintBars.push_back(std::move(bar));
        while (prints_.footprintBars.size() > kMaxFootprintBars)
            prints_.footprintBars.pop_front();
    }
    FootprintBar& bar = prints_.footprintBars.back();
    const int64_t levelKey = std::llround(price / bar.tick);
    DomBuySell& level = bar.levels[levelKey];
    (isBuy ? level.buy : level.sell) += size;
    if (level.buy + level.sell > bar.maxLevelVolume) {
        bar.maxLevelVolume = level.buy + level.sell;
        bar.pocKey = levelKey;
    }
    bar.high = std::max(bar.high, price);
    bar.low = bar.low <= 0 ? price : std::min(bar.low, price);

    if (settings_.fpBrick > 0) {
        prints_.renkoPrints.push_back({tradeMs, price, size, isBuy});
        while (!prints_.renkoPrints.empty() && tradeMs - prints_.renkoPrints.front().timeMs > kRenkoWindowMs)
            prints_.renkoPrints.pop_front();
    }
}

void DomV2Window::addToCluster(double price, double size, bool isBuy)
{
    ++prints_.printSeq;
    const double grid = constants_.clusterGridTicks * (grid_.bookTick() > 0 ? grid_.bookTick() : 0.25);
    SizeCluster& cluster = prints_.clusters[ladderPriceKey(std::round(price / grid) * grid)];
    cluster.lastSeq = prints_.printSeq;
    cluster.updateSeq = prints_.printSeq;
    cluster.lastIsBuy = isBuy;
    cluster.lastSize = size;
    cluster.totalVolume += size;
    cluster.netVolume += isBuy ? size : -size;
    const double big =
        constants_.isCrypto ? std::max(prints_.avgPrintSize * kCryptoBigMultiple, 1e-9) : constants_.clusterBigVolume;
    if (!cluster.isBig && cluster.totalVolume >= big)
        cluster.isBig = true;

    if (!sweepDue(prints_.printSeq))
        return;
    const uint64_t staleAfter =
        static_cast<uint64_t>(std::max(0, constants_.clusterStaleFactor * constants_.fadePrints));
    prints_.clusters.removeIf([&](const auto& entry) { return prints_.printSeq - entry.value().lastSeq > staleAfter; });
}

void DomV2Window::addToRecentSlot(int64_t key, double size, bool isBuy, int64_t now)
{
    if (prints_.slotStartMs == 0)
        prints_.slotStartMs = now;
    for (int i = 0; i < kMaxSlotSteps && now - prints_.slotStartMs >= prints_.slotLengthMs; ++i) {
        prints_.slotIndex = (prints_.slotIndex + 1) % static_cast<int>(prints_.recentSlots.size());
        prints_.recentSlots[prints_.slotIndex].clear();
        prints_.slotStartMs += prints_.slotLengthMs;
    }
    if (now - prints_.slotStartMs >= prints_.slotLengthMs) {
        for (DomProfile& slot : prints_.recentSlots)
            slot.clear();
        prints_.slotStartMs = now;
        prints_.slotIndex = 0;
    }
    DomBuySell& level = prints_.recentSlots[prints_.slotIndex][key];
    (isBuy ? level.buy : level.sell) += size;
}

void DomV2Window::addToPriceFlow(int64_t key, double size, bool isBuy, int64_t tradeMs, int64_t now)
{
    const uint64_t fade = static_cast<uint64_t>(std::max(0, constants_.fadePrints));
    DomPriceFlow& flow = prints_.priceFlow[key];
    const bool stale = settings_.tapePacedFade ? (flow.seq != 0 && prints_.printSeq - flow.seq > fade)
                                      : now - flow.timeMs > kPriceFlowFadeMs;
    if (stale)
        flow.signedVolume = 0;
    flow.signedVolume += isBuy ? size : -size;
    flow.timeMs = tradeMs;
    flow.seq = prints_.printSeq;
    prints_.lastTradeMs = now;

    if (!sweepDue(prints_.printSeq))
        return;
    prints_.priceFlow.removeIf([&](const auto& entry) {
        const DomPriceFlow& f = entry.value();
        return settings_.tapePacedFade ? prints_.printSeq - f.seq > fade : now - f.timeMs > kPriceFlowFadeMs;
    });
}

void DomV2Window::addToVolumeBucket(int64_t key, int signedSize, double size)
{
    prints_.bucketByPrice[key] += signedSize;
    prints_.bucketVolume += saturatedInt(size);
    if (prints_.bucketVolume < volumeBucketSizeFor(identity_.symbol))
        return;
    prints_.volumeBuckets.append({std::move(prints_.bucketByPrice), prints_.bucketVolume});
    prints_.bucketByPrice = {};
    prints_.bucketVolume = 0;
    while (prints_.volumeBuckets.size() > kMaxVolumeBuckets)
        prints_.volumeBuckets.removeFirst();
}

} // namespace veltrane
