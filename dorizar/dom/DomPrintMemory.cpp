/*
 * Folds each print into the bounded memories that the ladder draws from. The caller asks admit
 * whether to take a print, then record updates every memory in one pass, in an order that matters:
 * the average print size comes before the clusters that compare against it, and the clusters
 * advance the print sequence that price flow then stamps. Most price-keyed maps use
 * ladderPriceKey, while footprint bars key their levels by tick count. Dirty flags tell the paint
 * snapshot what changed until clearChangeMarks resets them.
 */
#include "dom/DomPrintMemory.h"

#include "dom/LadderPriceKey.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr int64_t kBrokerTradeHoldMs = 5000;
constexpr std::size_t kMaxRecentPrintSizes = 1000;
constexpr int64_t kMtfWindowMs = 1'800'000;
constexpr std::size_t kMaxMtfPrints = 250'000;
constexpr int64_t kRenkoWindowMs = 900'000;
constexpr double kAvgPrintWeight = 0.01;
constexpr double kCryptoBigMultiple = 40;
constexpr int kMaxSlotSteps = 5;
constexpr int64_t kPriceFlowFadeMs = 30'000;
constexpr std::size_t kMaxSignedPrints = 128;
constexpr qsizetype kMaxVolumeBuckets = 3;

// Truncates toward zero, saturating at the int range.
int saturatedInt(double v)
{
    // Clamping comes before the cast because converting an out-of-range double to int is
    // undefined; a double holds both int limits exactly.
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(std::trunc(v), lo, hi));
}

// True once in 256 sequence values, 0 included, so the full scans of the hashes are spread out.
bool sweepDue(uint64_t printSeq)
{
    return (printSeq & 0xFF) == 0;
}

void recomputePointOfControl(FootprintBar& bar)
{
    bar.maxLevelVolume = 0;
    bar.pocKey = 0;
    bool any = false;
    for (auto it = bar.levels.cbegin(); it != bar.levels.cend(); ++it) {
        const double total = it.value().buy + it.value().sell;
        // QHash iterates in no fixed order, so a tie goes to the lowest key to keep the result
        // stable: levels 100 and 101 with 30 each give 100. The any flag lets the first level in
        // even with no volume.
        if (!any || total > bar.maxLevelVolume || (total == bar.maxLevelVolume && it.key() < bar.pocKey)) {
            bar.maxLevelVolume = total;
            bar.pocKey = it.key();
            any = true;
        }
    }
}

} // namespace

void addPrintToFootprintBar(FootprintBar& bar, double price, double size, bool isBuy)
{
    // With a tick of 0.25, price 100.25 lands on level 401. The bar's tick must not be zero.
    const int64_t level = std::llround(price / bar.tick);
    DomBuySell& cell = bar.levels[level];
    (isBuy ? cell.buy : cell.sell) += size;
    const double total = cell.buy + cell.sell;
    // Only the touched level can have overtaken the maximum, so no scan is needed. On a tie the
    // earlier point of control stays.
    if (total > bar.maxLevelVolume) {
        bar.maxLevelVolume = total;
        bar.pocKey = level;
    }
    bar.high = std::max(bar.high, price);
    bar.low = bar.low <= 0 ? price : std::min(bar.low, price);
}

bool DomPrintMemory::relayIsDuplicate(int64_t nowMs, int64_t brokerTradeUntilMs)
{
    return brokerTradeUntilMs > 0 && nowMs < brokerTradeUntilMs;
}

// Duplicates are judged by time alone, not by price or size. A direct print at 10,000 ms refuses
// relayed ones up to 14,999 and takes them again from 15,000; each further direct print extends
// the hold.
bool DomPrintMemory::admit(bool brokerDirect, int64_t nowMs)
{
    if (brokerDirect) {
        brokerTradeUntilMs_ = nowMs + kBrokerTradeHoldMs;
        return true;
    }
    return !relayIsDuplicate(nowMs, brokerTradeUntilMs_);
}

void DomPrintMemory::record(const DomPrintIn& print, const DomPrintRules& rules)
{
    const double price = print.price;
    const double size = print.size;
    const bool isBuy = print.isBuy;
    const int64_t now = print.nowMs;
    const int64_t key = ladderPriceKey(price);
    lastTradePrice_ = price;
    lastTradeIsBuy_ = isBuy;

    addToSecondBucket(now, size, isBuy);
    recentPrintSizes_.push_back({size, isBuy});
    if (recentPrintSizes_.size() > kMaxRecentPrintSizes)
        recentPrintSizes_.pop_front();

    addToProfile(key, size, isBuy);
    profileDirty_ = true;

    if (rules.keepMtfPrints) {
        mtfPrints_.push_back({price, size, print.tradeMs});
        // Age runs from the trade time to the time the ladder took this print; the count limit
        // below then caps a busy window.
        while (!mtfPrints_.empty() && now - mtfPrints_.front().timeMs > kMtfWindowMs)
            mtfPrints_.pop_front();
        while (mtfPrints_.size() > kMaxMtfPrints)
            mtfPrints_.pop_front();
    }
    if (rules.keepFootprint)
        addToFootprint(print, rules);

    addToVwap(price, size);
    refreshVwap();
    // The first print seeds the average, and each later one moves it by 1%: an average of 10 and a
    // print of 110 give 1.1 + 9.9 = 11.
    avgPrintSize_ = avgPrintSize_ <= 0 ? size : kAvgPrintWeight * size + (1 - kAvgPrintWeight) * avgPrintSize_;

    // Smaller prints skip this call and so do not advance printSeq_; fading by prints counts only
    // those that reach it.
    if (size >= rules.clusterMinPrint)
        addToCluster(price, size, isBuy, rules);
    addToRecentSlot(key, size, isBuy, now);

    setLastTradeRow(price, isBuy, rules.rowStep);
    lastTradeSize_ = size;

    addToPriceFlow(key, print, rules);

    tape_.push_back({price, size, isBuy, print.tradeMs});
    if (tape_.size() > kMaxTape)
        tape_.pop_front();
    const int signedSize = saturatedInt(isBuy ? size : -size);
    recentSignedPrints_.push_back({price, signedSize});
    if (recentSignedPrints_.size() > kMaxSignedPrints)
        recentSignedPrints_.pop_front();

    if (rules.keepVolumeBuckets)
        addToVolumeBucket(key, signedSize, size, rules.volumeBucketSize);
}

void DomPrintMemory::setLastTradeRow(double price, bool isBuy, double rowStep)
{
    // With a row step of 0.25, price 100.30 belongs to row 100.25. Without a step the price is its
    // own row.
    const int64_t rowKey = rowStep > 0 ? ladderPriceKey(std::round(price / rowStep) * rowStep) : ladderPriceKey(price);
    lastTradeRowChanged_ = rowKey != lastTradeRowKey_;
    lastTradeRowKey_ = rowKey;
    lastTradeRowIsBuy_ = isBuy;
}

void DomPrintMemory::takeTapeOf(const DomPrintMemory& other, double rowStep)
{
    // An empty tape has no last trade to take, so this memory then stays as it was.
    if (&other == this || other.tape_.empty())
        return;
    tape_ = other.tape_;
    const DomTapePrint& last = tape_.back();
    lastTradePrice_ = last.price;
    lastTradeIsBuy_ = last.isBuy;
    lastTradeSize_ = last.size;
    setLastTradeRow(last.price, last.isBuy, rowStep);
    // Set after setLastTradeRow, which would leave it false if the row happened to be the same.
    lastTradeRowChanged_ = true;
}

void DomPrintMemory::forgetMarket()
{
    // The strip is moved out first because the assignment below resets every member, the broker
    // hold and print sequence included.
    std::deque<DomSignedPrint> signedPrints = std::move(recentSignedPrints_);
    *this = DomPrintMemory{};
    recentSignedPrints_ = std::move(signedPrints);
    lastTradeRowIsBuy_ = false;
}

void DomPrintMemory::startNewSession()
{
    // The sums go along with the shown value, or the next refreshVwap would bring the old session
    // back. The tape, clusters and footprint bars stay.
    sessionVwap_ = 0;
    vwapNotional_ = 0;
    vwapVolume_ = 0;
    clearProfile();
    profileDirty_ = true;
    volumeBucketsDirty_ = true;
}

void DomPrintMemory::startFirstBook()
{
    // Only the shown VWAP is cleared; its sums stay, so refreshVwap can show it again.
    sessionVwap_ = 0;
    volumeBuckets_.clear();
    bucketByPrice_.clear();
    bucketVolume_ = 0;
    recentSignedPrints_.clear();
    volumeBucketsDirty_ = true;
}

const DomBuySell& DomPrintMemory::addToProfile(int64_t key, double size, bool isBuy)
{
    DomBuySell& cell = sessionProfile_[key];
    (isBuy ? cell.buy : cell.sell) += size;
    // A high-water mark: it does not fall when a level's buys and sells even out later. It starts
    // at 1, so it is never zero. profileDirty_ is left to the caller, as record does.
    maxPriceDelta_ = std::max(maxPriceDelta_, std::fabs(cell.buy - cell.sell));
    return cell;
}

void DomPrintMemory::addToVwap(double price, double size)
{
    vwapNotional_ += price * size;
    vwapVolume_ += size;
}

void DomPrintMemory::clearProfile()
{
    sessionProfile_.clear();
    maxPriceDelta_ = 1;
}

// The run must be oldest first. With live minutes 100 to 102, a run of 97 to 100 has its last bar
// merged into live minute 100, and 99, 98 and 97 are then pushed to the front in that order. A run
// reaching 102 or later replaces the live bars. Trimming drops the oldest.
void DomPrintMemory::takeBackfilledBars(std::vector<FootprintBar> run, std::size_t kept)
{
    if (run.empty())
        return;
    if (!footprintBars_.empty() && run.back().timeKey < footprintBars_.back().timeKey) {
        if (run.back().timeKey == footprintBars_.front().timeKey) {
            mergeFootprintBar(footprintBars_.front(), run.back());
            run.pop_back();
        }
        for (auto it = run.rbegin(); it != run.rend(); ++it)
            footprintBars_.push_front(std::move(*it));
    } else {
        footprintBars_.assign(std::make_move_iterator(run.begin()), std::make_move_iterator(run.end()));
    }
    while (footprintBars_.size() > std::min(kept, kMaxFootprintBars))
        footprintBars_.pop_front();
}

void DomPrintMemory::mergeFootprintBar(FootprintBar& destination, const FootprintBar& source)
{
    const bool rescale = std::abs(source.tick - destination.tick) > destination.tick * 1e-9;
    for (auto it = source.levels.cbegin(); it != source.levels.cend(); ++it) {
        // Level keys count ticks, so bars of different ticks need converting: key 402 at 0.25 is
        // 100.50, which is key 201 at 0.5.
        const int64_t key = rescale ? std::llround(double(it.key()) * source.tick / destination.tick) : it.key();
        DomBuySell& cell = destination.levels[key];
        cell.buy += it.value().buy;
        cell.sell += it.value().sell;
        const double total = cell.buy + cell.sell;
        if (total > destination.maxLevelVolume) {
            destination.maxLevelVolume = total;
            destination.pocKey = key;
        }
    }
    destination.high = std::max(destination.high, source.high);
    // A low of 0 means unset and must not pull the destination's low down.
    if (source.low > 0)
        destination.low = destination.low <= 0 ? source.low : std::min(destination.low, source.low);
}

std::vector<FootprintBar> DomPrintMemory::footprintBarsOf(int minutes) const
{
    if (minutes <= 1)
        return {footprintBars_.begin(), footprintBars_.end()};
    std::vector<FootprintBar> groups;
    int64_t groupStart = 0;
    for (const FootprintBar& bar : footprintBars_) {
        // Rounds down to a multiple of the group length: minute 607 in groups of 5 starts at 605.
        // Only neighbouring bars are joined, so the bars need to be in time order.
        const int64_t start = bar.timeKey - bar.timeKey % minutes;
        if (groups.empty() || start != groupStart) {
            groupStart = start;
            groups.push_back(bar);
            groups.back().timeKey = start;
        } else {
            mergeFootprintBar(groups.back(), bar);
        }
    }
    // Merging keeps the earlier level on a tie; the recount settles ties by lowest key. It works
    // on copies, so the live bars are untouched.
    for (FootprintBar& group : groups)
        recomputePointOfControl(group);
    return groups;
}

void DomPrintMemory::dropRenkoPrintsBefore(int64_t ms)
{
    while (!renkoPrints_.empty() && renkoPrints_.front().timeMs < ms)
        renkoPrints_.pop_front();
}

void DomPrintMemory::addToSecondBucket(int64_t now, double size, bool isBuy)
{
    const int64_t second = now - now % 1000;
    // Seconds without prints get no bucket, so the buckets kept can span far more time than their
    // number suggests.
    if (secondBuckets_.empty() || secondBuckets_.back().secondMs != second) {
        secondBuckets_.push_back({second, 0, 0});
        while (secondBuckets_.size() > kMaxSecondBuckets)
            secondBuckets_.pop_front();
    }
    DomSecondBucket& bucket = secondBuckets_.back();
    (isBuy ? bucket.buy : bucket.sell) += size;
}

void DomPrintMemory::addToFootprint(const DomPrintIn& print, const DomPrintRules& rules)
{
    const int64_t minute = print.tradeMs / 60000;
    if (footprintBars_.empty() || footprintBars_.back().timeKey != minute) {
        FootprintBar bar;
        bar.timeKey = minute;
        bar.high = print.price;
        bar.low = print.price;
        // The tick is fixed when the bar opens, since its level keys depend on it; a changed rule
        // applies from the next bar.
        bar.tick = rules.footprintTick;
        footprintBars_.push_back(std::move(bar));
        while (footprintBars_.size() > kMaxFootprintBars)
            footprintBars_.pop_front();
    }
    addPrintToFootprintBar(footprintBars_.back(), print.price, print.size, print.isBuy);

    // Reached only when keepFootprint is set too, as record calls this method under that rule.
    if (rules.keepRenkoPrints) {
        renkoPrints_.push_back({print.tradeMs, print.price, print.size, print.isBuy});
        while (!renkoPrints_.empty() && print.tradeMs - renkoPrints_.front().timeMs > kRenkoWindowMs)
            renkoPrints_.pop_front();
    }
}

void DomPrintMemory::addToCluster(double price, double size, bool isBuy, const DomPrintRules& rules)
{
    ++printSeq_;
    // Four grid ticks of 0.25 make a grid of 1, so 100.30 joins the cluster at 100. The grid must
    // not be zero, as it divides the price.
    const double grid = rules.clusterGridTicks * rules.clusterTick;
    SizeCluster& cluster = clusters_[ladderPriceKey(std::round(price / grid) * grid)];
    cluster.lastSeq = printSeq_;
    cluster.updateSeq = printSeq_;
    cluster.lastIsBuy = isBuy;
    cluster.lastSize = size;
    cluster.totalVolume += size;
    cluster.netVolume += isBuy ? size : -size;
    // For crypto the bar moves with the average print: an average of 2 needs a total of 80. Once
    // big, a cluster stays big even if the average rises.
    const double big = rules.crypto ? std::max(avgPrintSize_ * kCryptoBigMultiple, 1e-9) : rules.clusterBigVolume;
    if (!cluster.isBig && cluster.totalVolume >= big)
        cluster.isBig = true;

    if (!sweepDue(printSeq_))
        return;
    // The clamp to 0 comes before the unsigned cast, where a negative product would wrap to a huge
    // limit.
    const auto staleAfter = static_cast<uint64_t>(std::max(0, rules.clusterStaleFactor * rules.fadePrints));
    clusters_.removeIf([&](const auto& entry) { return printSeq_ - entry.value().lastSeq > staleAfter; });
}

void DomPrintMemory::addToRecentSlot(int64_t key, double size, bool isBuy, int64_t now)
{
    if (slotStartMs_ == 0)
        slotStartMs_ = now;
    // Each slot is cleared as the ring enters it. With 15 s slots, a print 40 s after the slot
    // began moves two slots on and lands 10 s into the second.
    for (int i = 0; i < kMaxSlotSteps && now - slotStartMs_ >= slotLengthMs_; ++i) {
        slotIndex_ = (slotIndex_ + 1) % static_cast<int>(recentSlots_.size());
        recentSlots_[slotIndex_].clear();
        slotStartMs_ += slotLengthMs_;
    }
    // Still behind after five steps means a gap of at least six slot lengths, so nothing kept is
    // recent and the ring restarts at this print.
    if (now - slotStartMs_ >= slotLengthMs_) {
        for (DomProfile& slot : recentSlots_)
            slot.clear();
        slotStartMs_ = now;
        slotIndex_ = 0;
    }
    DomBuySell& level = recentSlots_[slotIndex_][key];
    (isBuy ? level.buy : level.sell) += size;
}

void DomPrintMemory::addToPriceFlow(int64_t key, const DomPrintIn& print, const DomPrintRules& rules)
{
    const int64_t now = print.nowMs;
    const auto fade = static_cast<uint64_t>(std::max(0, rules.fadePrints));
    DomPriceFlow& flow = priceFlow_[key];
    // Paced by prints with a fade of 50, a flow last touched at sequence 100 still adds up at 150
    // and restarts from zero at 151. Sequence 0 also marks a new entry, which has nothing to fade.
    const bool stale = rules.tapePacedFade ? (flow.seq != 0 && printSeq_ - flow.seq > fade)
                                           : now - flow.timeMs > kPriceFlowFadeMs;
    if (stale)
        flow.signedVolume = 0;
    flow.signedVolume += print.isBuy ? print.size : -print.size;
    flow.timeMs = print.tradeMs;
    flow.seq = printSeq_;
    lastTradeMs_ = now;

    if (!sweepDue(printSeq_))
        return;
    priceFlow_.removeIf([&](const auto& entry) {
        const DomPriceFlow& f = entry.value();
        return rules.tapePacedFade ? printSeq_ - f.seq > fade : now - f.timeMs > kPriceFlowFadeMs;
    });
}

void DomPrintMemory::addToVolumeBucket(int64_t key, int signedSize, double size, int64_t bucketSize)
{
    // Each price holds the net and the bucket the gross: a buy of 5 and a sell of 3 leave 2 at the
    // price and 8 in the volume.
    bucketByPrice_[key] += signedSize;
    bucketVolume_ += saturatedInt(size);
    if (bucketVolume_ < bucketSize)
        return;
    // The closing print is not split: a bucket of 1000 holding 990 takes a print of 50 and closes
    // at 1040, and the next starts at 0.
    volumeBuckets_.append({std::move(bucketByPrice_), bucketVolume_});
    // A moved-from hash has no promised content, so it is set empty before the next bucket uses
    // it.
    bucketByPrice_ = {};
    bucketVolume_ = 0;
    while (volumeBuckets_.size() > kMaxVolumeBuckets)
        volumeBuckets_.removeFirst();
}

} // namespace veltrane
