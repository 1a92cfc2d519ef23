// Depth-book ingest: the symbol, relay, crossed-book, ordering and reconnect guards,
// then one pass per side that rebuilds the rows, the size memories, the pulled-liquidity
// events and the liquidity gauges, and installs the book.
#include "dom/DomV2Window.h"

#include "marketdata/DepthBook.h"
#include "marketdata/Symbols.h"
#include "services/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace veltrane {

namespace {

constexpr int64_t kBrokerDepthHoldMs = 5000;
constexpr int64_t kReconnectGapMs = 4000;
constexpr int kCrossedFramesHeld = 3;
constexpr int kBackwardFramesDropped = 20;
constexpr int kFollowDeadBandRows = 12;
constexpr int kFollowMaxStepRows = 16;
constexpr int kPeakPruneThreshold = 4000;
constexpr int kPeakKeepRowsBeyond = 500;
constexpr int kPullMinSize = 6;
constexpr std::size_t kMaxPullEvents = 200;
constexpr int kChangeLimit = 999;
constexpr double kGaugeWeight = 0.15;
constexpr double kGaugeScaleDecay = 0.9995;
constexpr int64_t kWheelQuietMs = 259;
constexpr int64_t kStaticRebuildGapMs = 49;
constexpr char kStaleAgeVariable[] = "VELTRANE_DOMSHOT_STALEAGE";

double finiteOrZero(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

bool levelReadable(const DepthLevel& level)
{
    return std::isfinite(level.price) && level.price > 0 && level.size >= 0;
}

double priceOfKey(int64_t key)
{
    return ladderKeyPrice(key);
}

const char* orderingSourceText(DepthStampKind kind)
{
    switch (kind) {
    case DepthStampKind::Timestamp:
        return "timestamp";
    case DepthStampKind::Sequence:
        return "seq";
    case DepthStampKind::None:
        break;
    }
    return "none";
}

} // namespace

bool DomV2Window::ladderSymbolMatches(const QString& ladderSymbol, const QString& incoming)
{
    // A root and its contracts are one instrument, whichever of the two the ladder shows.
    const QString a = ladderSymbol.trimmed();
    const QString b = incoming.trimmed();
    return symbolsMatch(a, b) || symbolsMatch(b, a);
}

bool DomV2Window::isPostReconnectPullGap(qint64 nowMs, qint64 lastDepthMs)
{
    return lastDepthMs >= 1 && nowMs - lastDepthMs > kReconnectGapMs;
}

bool DomV2Window::depthFrameIsOutOfOrder(int lastKind, qint64 lastValue, int kind, qint64 value)
{
    const int none = static_cast<int>(DepthStampKind::None);
    return kind != none && lastKind != none && kind == lastKind && value < lastValue;
}

QString DomV2Window::depthOrderingSource() const
{
    return QString::fromLatin1(orderingSourceText(guards_.lastKeyKind));
}

bool DomV2Window::relayTradeIsDuplicate(qint64 nowMs, qint64 brokerTradeUntilMs)
{
    return brokerTradeUntilMs > 0 && nowMs < brokerTradeUntilMs;
}

void DomV2Window::ingestDepthSnapshot(const QString& symbol, const QJsonObject& data, bool brokerDirect)
{
    ingestDepthBook(symbol, std::make_shared<const DepthBook>(parseDepthBook(data)), brokerDirect);
}

int64_t DomV2Window::domshotStaleAgeMs()
{
    // Only the screenshot harness ages books; a live ladder never reads the variable.
    if (!depthClockPinned())
        return 0;
    if (guards_.staleAgeMs < 0) {
        bool ok = false;
        const int age = qEnvironmentVariableIntValue(kStaleAgeVariable, &ok);
        guards_.staleAgeMs = ok ? age : 0;
    }
    return guards_.staleAgeMs;
}

bool DomV2Window::passDepthGuards(const DepthBook& book, bool brokerDirect, int64_t now, bool& rebase)
{
    if (brokerDirect) {
        guards_.brokerDepthUntilMs = now + kBrokerDepthHoldMs;
    } else if (now < guards_.brokerDepthUntilMs) {
        return false;
    }

    if (book.crossed) {
        ++guards_.crossedRun;
        if (guards_.crossedRun <= kCrossedFramesHeld) {
            if (!guards_.warnedCrossed) {
                guards_.warnedCrossed = true;
                logFormat(LogLevel::Warn,
                          "DomV2Window: crossed depth frame for {} (bid {} >= ask {}) - holding last good book "
                          "(card 90fb20)",
                          identity_.symbol.toStdString(), book.bestBid, book.bestAsk);
            }
            return false;
        }
        rebase = true;
    } else {
        guards_.crossedRun = 0;
    }

    const DepthStampKind kind = book.stampKind;
    const int64_t value = book.stamp;
    if (guards_.haveLastKey && brokerDirect != guards_.lastKeyBrokerDirect) {
        guards_.haveLastKey = false;
    } else if (guards_.haveLastKey && kind != DepthStampKind::None
               && depthFrameIsOutOfOrder(static_cast<int>(guards_.lastKeyKind), guards_.lastKeyValue,
                                         static_cast<int>(kind), value)) {
        ++guards_.outOfOrderDrops;
        ++guards_.backwardRun;
        if (guards_.backwardRun <= kBackwardFramesDropped) {
            if (!guards_.warnedOutOfOrder) {
                guards_.warnedOutOfOrder = true;
                logFormat(LogLevel::Warn,
                          "DomV2Window: out-of-order depth frame for {} ({} {} < last {}) - dropped, not diffed "
                          "(card 90fb20)",
                          identity_.symbol.toStdString(), orderingSourceText(kind), value, guards_.lastKeyValue);
            }
            return false;
        }
        if (!guards_.warnedBackwardRebase) {
            guards_.warnedBackwardRebase = true;
            logFormat(LogLevel::Warn,
                      "DomV2Window: depth ordering key for {} moved BACKWARD for {} frames ({} {} < last {}) - "
                      "treating as a producer clock step, re-basing (card 90fb20)",
                      identity_.symbol.toStdString(), kBackwardFramesDropped, orderingSourceText(kind), value,
                      guards_.lastKeyValue);
        }
        rebase = true;
    } else if (kind != DepthStampKind::None) {
        // A forward frame ends the episode, so the next clock step is logged again.
        guards_.warnedBackwardRebase = false;
    }
    guards_.backwardRun = 0;
    if (kind == DepthStampKind::None && !guards_.warnedNoKey) {
        guards_.warnedNoKey = true;
        logFormat(LogLevel::Warn,
                  "DomV2Window: depth feed for {} carries no seq/timestamp - frame ordering is UNKNOWN; only the "
                  "crossed-BBO re-base guards this ladder (card 90fb20)",
                  identity_.symbol.toStdString());
    }
    guards_.lastKeyKind = kind;
    guards_.lastKeyValue = value;
    guards_.haveLastKey = kind != DepthStampKind::None;
    guards_.lastKeyBrokerDirect = brokerDirect;

    if (quote_.hasBook && isPostReconnectPullGap(now, guards_.lastDepthMs))
        rebase = true;
    guards_.lastDepthMs = now;
    return true;
}

double DomV2Window::bookTickFor(const DepthBook& book, double bid, double ask) const
{
    const double fallback = grid_.baseTick > 0 ? grid_.baseTick : 0.25;
    double t = finiteOrZero(book.tickSize);
    if (t <= 0)
        t = (ask > bid && bid > 0) ? ask - bid : fallback;
    return t > 0 ? t : fallback;
}

double DomV2Window::instrumentBookTick(const QString& bookSymbol, const DepthBook& book, double bid, double ask)
{
    const QString& instrument = identity_.symbol.isEmpty() ? bookSymbol : identity_.symbol;
    if (instrument.isEmpty())
        return bookTickFor(book, bid, ask);
    grid_.baseTick = tickSizeForSymbol(instrument);
    return grid_.baseTick;
}

void DomV2Window::placeAnchor(double reference, double step, double t, int64_t now)
{
    double anchor = grid_.anchorPrice;
    if (anchor <= 0 && reference > 0) {
        anchor = snapPriceToRowGrid(reference, t, settings_.tickGroup);
    } else if (settings_.followPrice && reference > 0 && step > 0 && anchor > 0) {
        const long band = settings_.keepCentered ? 0 : kFollowDeadBandRows;
        long x = std::lround((reference - anchor) / step);
        if (x > band)
            x -= band;
        else if (x < -band)
            x += band;
        else
            x = 0;
        const int64_t dt = pacing_.lastFollowMs > 0 ? std::clamp<int64_t>(now - pacing_.lastFollowMs, 1, 500) : 100;
        pacing_.lastFollowMs = now;
        if (x != 0) {
            const long limit = std::min<long>(
                kFollowMaxStepRows,
                std::max({1L, static_cast<long>(dt * 60 / 1000), std::lround(0.4 * std::labs(x))}));
            anchor += static_cast<double>(std::clamp(x, -limit, limit)) * step;
        }
        anchor = snapPriceToRowGrid(anchor, t, settings_.tickGroup);
    }
    grid_.anchorPrice = anchor;
}

void DomV2Window::addSideToRows(const std::vector<DepthLevel>& levels, bool bidSide, bool rebase,
                                std::vector<DomRow>& rows)
{
    DomSizeMap& peaks = bidSide ? bookMemory_.bidPeakSizes : bookMemory_.askPeakSizes;
    const DomSizeMap& previous = bidSide ? bookMemory_.prevBidSizes : bookMemory_.prevAskSizes;
    for (const DepthLevel& level : levels) {
        if (!levelReadable(level))
            continue;
        const int r = rowForPrice(level.price);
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
        rowSize += size;
        rowPeak = std::max(rowPeak, static_cast<uint32_t>(peak));
        rowChange = std::clamp(rowChange + change, -kChangeLimit, kChangeLimit);
        if (change > 0)
            rowAdded += static_cast<uint32_t>(change);
    }
}

void DomV2Window::raiseRowPeaks(std::vector<DomRow>& rows) const
{
    if (settings_.tickGroup > 1) {
        const auto raise = [&](const DomSizeMap& peaks, bool bidSide) {
            for (auto it = peaks.cbegin(); it != peaks.cend(); ++it) {
                const int r = rowForPrice(priceOfKey(it.key()));
                if (r < 0 || r >= static_cast<int>(rows.size()) || it.value() <= 0)
                    continue;
                uint32_t& rowPeak = bidSide ? rows[r].bidPeak : rows[r].askPeak;
                rowPeak = std::max(rowPeak, static_cast<uint32_t>(it.value()));
            }
        };
        raise(bookMemory_.bidPeakSizes, true);
        raise(bookMemory_.askPeakSizes, false);
        return;
    }
    for (DomRow& row : rows) {
        const int64_t key = ladderPriceKey(row.price);
        row.bidPeak = std::max(row.bidPeak, static_cast<uint32_t>(std::max(0, bookMemory_.bidPeakSizes.value(key, 0))));
        row.askPeak = std::max(row.askPeak, static_cast<uint32_t>(std::max(0, bookMemory_.askPeakSizes.value(key, 0))));
    }
}

void DomV2Window::fillFreshMap(const std::vector<DepthLevel>& levels, DomSizeMap& fresh, DomSizeMap& peaks)
{
    fresh.clear();
    fresh.reserve(static_cast<qsizetype>(levels.size()));
    for (const DepthLevel& level : levels) {
        if (!levelReadable(level) || level.size == 0)
            continue;
        const int64_t key = ladderPriceKey(level.price);
        fresh.insert(key, level.size);
        int& peak = peaks[key];
        peak = std::max(peak, level.size);
    }
}

void DomV2Window::prunePeaks(double reference, double step)
{
    if (bookMemory_.bidPeakSizes.size() <= kPeakPruneThreshold
        && bookMemory_.askPeakSizes.size() <= kPeakPruneThreshold)
        return;
    const double span = step * (grid_.visibleRows + kPeakKeepRowsBeyond);
    const int64_t lo = ladderPriceKey(reference - span);
    const int64_t hi = ladderPriceKey(reference + span);
    const auto outside = [lo, hi](const auto& entry) { return entry.key() < lo || entry.key() > hi; };
    bookMemory_.bidPeakSizes.removeIf(outside);
    bookMemory_.askPeakSizes.removeIf(outside);
}

void DomV2Window::recordPulls(const DomSizeMap& previous, const DomSizeMap& fresh, bool bidSide, int64_t now)
{
    for (auto it = previous.cbegin(); it != previous.cend(); ++it) {
        const int pulled = it.value() - fresh.value(it.key(), 0);
        if (pulled >= kPullMinSize)
            bookMemory_.pullEvents.push_front({priceOfKey(it.key()), static_cast<double>(pulled), bidSide, now});
    }
}

void DomV2Window::updateLiquidityGauges(const DomSizeMap& freshBids, const DomSizeMap& freshAsks, double mid,
                                        double t, bool rebase)
{
    double sum15 = 0;
    double sum20 = 0;
    double sum100 = 0;
    const auto add = [&](int64_t key, double d) {
        if (d == 0)
            return;
        const long k = std::lround(std::fabs(priceOfKey(key) - mid) / t);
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
        for (auto it = previous.cbegin(); it != previous.cend(); ++it) {
            if (!fresh.contains(it.key()))
                add(it.key(), -it.value());
        }
    };
    if (!rebase && t > 0) {
        diff(freshBids, bookMemory_.prevBidSizes);
        diff(freshAsks, bookMemory_.prevAskSizes);
    }
    bookMemory_.liquidityFlow15 = kGaugeWeight * sum15 + (1 - kGaugeWeight) * bookMemory_.liquidityFlow15;
    bookMemory_.liquidityFlow20 = kGaugeWeight * sum20 + (1 - kGaugeWeight) * bookMemory_.liquidityFlow20;
    bookMemory_.liquidityFlow100 = kGaugeWeight * sum100 + (1 - kGaugeWeight) * bookMemory_.liquidityFlow100;
    const double largest = std::max({1.0, std::fabs(bookMemory_.liquidityFlow15),
                                     std::fabs(bookMemory_.liquidityFlow20), std::fabs(bookMemory_.liquidityFlow100)});
    bookMemory_.liquidityFlowScale = std::max(largest, kGaugeScaleDecay * bookMemory_.liquidityFlowScale);
}

void DomV2Window::feedFlowDetector(const DomSizeMap& freshBids, const DomSizeMap& freshAsks, double bid,
                                   double ask, double t, int64_t now)
{
    if (!flowDetector_.config().enabled)
        return;
    flowDetector_.beginBook();
    for (auto it = freshBids.cbegin(); it != freshBids.cend(); ++it) {
        if (it.value() > 0)
            flowDetector_.onLevel(it.key(), true, it.value(), now);
    }
    for (auto it = freshAsks.cbegin(); it != freshAsks.cend(); ++it) {
        if (it.value() > 0)
            flowDetector_.onLevel(it.key(), false, it.value(), now);
    }
    flowDetector_.onBook(bid, ask, t, now);
    flowDetectorLastMs_ = now;
}

void DomV2Window::ingestDepthBook(const QString& symbol, std::shared_ptr<const DepthBook> book, bool brokerDirect)
{
    if (!book)
        return;
    if (!symbol.isEmpty() && !identity_.symbol.isEmpty() && !ladderSymbolMatches(identity_.symbol, symbol))
        return;
    const int64_t now = depthClockMs();
    bool rebase = false;
    if (!passDepthGuards(*book, brokerDirect, now, rebase))
        return;
    if (book->bids.empty() && book->asks.empty())
        return;

    const double bid = finiteOrZero(book->bestBid);
    const double ask = finiteOrZero(book->bestAsk);
    const double mid = finiteOrZero(book->mid);
    const double t = instrumentBookTick(symbol, *book, bid, ask);
    const double reference = bid > 0 ? bid : (ask > 0 ? ask : mid);
    const double step = std::max(settings_.tickGroup, 1) * t;

    placeAnchor(reference, step, t, now);
    grid_.bookTick = t;
    quote_.bid = bid;
    quote_.ask = ask;

    // Built aside and swapped in, so the renderer never sees a half-built grid.
    std::vector<DomRow> rows = std::move(spareRows_);
    rows.assign(static_cast<std::size_t>(std::max(grid_.visibleRows, 0)), DomRow{});
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        rows[i].price = rowPrice(i);
    addSideToRows(book->bids, true, rebase, rows);
    addSideToRows(book->asks, false, rebase, rows);
    raiseRowPeaks(rows);

    DomSizeMap freshBids;
    DomSizeMap freshAsks;
    fillFreshMap(book->bids, freshBids, bookMemory_.bidPeakSizes);
    fillFreshMap(book->asks, freshAsks, bookMemory_.askPeakSizes);
    if (t > 0 && reference > 0)
        prunePeaks(reference, step);

    if (switches_.depthProfile) {
        bookMemory_.depthProfileBids = freshBids;
        bookMemory_.depthProfileAsks = freshAsks;
        ++bookMemory_.depthProfileVersion;
    }
    if (!rebase) {
        recordPulls(bookMemory_.prevBidSizes, freshBids, true, now);
        recordPulls(bookMemory_.prevAskSizes, freshAsks, false, now);
        while (bookMemory_.pullEvents.size() > kMaxPullEvents)
            bookMemory_.pullEvents.pop_back();
        feedFlowDetector(freshBids, freshAsks, bid, ask, t, now);
    }
    updateLiquidityGauges(freshBids, freshAsks, mid, t, rebase);
    bookMemory_.prevBidSizes = std::move(freshBids);
    bookMemory_.prevAskSizes = std::move(freshAsks);

    grid_.rows.swap(rows);
    spareRows_ = std::move(rows);
    quote_.reference = mid;
    // A book handed over from another user keeps its own age.
    guards_.lastBookMs = depthBookTimeMs(*book, now) - domshotStaleAgeMs();
    prints_.sessionVwap = prints_.vwapVolume > 0 ? prints_.vwapNotional / prints_.vwapVolume : 0;

    if (quote_.hasBook) {
        frames_.repaintSoon = true;
        const bool wheelQuiet = pointer_.lastScrollMs() <= 0 || now - pointer_.lastScrollMs() > kWheelQuietMs;
        if (grid_.scrollTicks != 0 && grid_.scrollFrac == 0 && !pointer_.viewDragging() && wheelQuiet
            && now - pacing_.lastRebuildMs > kStaticRebuildGapMs) {
            staticLayerValid_ = false;
            pacing_.lastRebuildMs = now;
            ++pacing_.rebuilds;
        }
        return;
    }
    installFirstBook(*book, bid, ask);
}

void DomV2Window::installFirstBook(const DepthBook& book, double bid, double ask)
{
    quote_.hasBook = true;
    prints_.sessionVwap = 0;
    prints_.volumeBuckets.clear();
    prints_.bucketByPrice.clear();
    prints_.bucketVolume = 0;
    prints_.recentSignedPrints.clear();
    prints_.volumeBucketsDirty = true;
    logFormat(LogLevel::Info, "DomV2Window: real depth flowing ({}: {} bids / {} asks, bid={} ask={}{})",
              identity_.symbol.toStdString(), book.bids.size(), book.asks.size(), bid, ask,
              book.swapped ? ", feed sides auto-corrected" : "");
    staticLayerValid_ = false;
    update();
}

} // namespace veltrane
