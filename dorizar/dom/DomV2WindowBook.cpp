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
constexpr int64_t kWheelQuietMs = 259;
constexpr int64_t kStaticRebuildGapMs = 49;
constexpr char kStaleAgeVariable[] = "VELTRANE_DOMSHOT_STALEAGE";

double finiteOrZero(double v)
{
    return std::isfinite(v) ? v : 0.0;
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
    return DomPrintMemory::relayIsDuplicate(nowMs, brokerTradeUntilMs);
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
    const double fallback = grid_.baseTick() > 0 ? grid_.baseTick() : 0.25;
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
    grid_.setBaseTick(tickSizeForSymbol(instrument));
    return grid_.baseTick();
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
    const double step = grid_.tickGroup() * t;

    grid_.followReference(reference, t, settings_.followPrice, settings_.keepCentered, now);
    grid_.setBookTick(t);
    quote_.bid = bid;
    quote_.ask = ask;

    // Built aside and swapped in, so the renderer never sees a half-built grid.
    std::vector<DomRow> rows = std::move(spareRows_);
    const DomBookStep bookStep{reference, mid, t, step, rebase, switches_.depthProfile, now};
    bookMemory_.take(book->bids, book->asks, bookStep, grid_, rows);
    if (!rebase)
        feedFlowDetector(bookMemory_.prevBidSizes(), bookMemory_.prevAskSizes(), bid, ask, t, now);

    grid_.swapRows(rows);
    spareRows_ = std::move(rows);
    quote_.reference = mid;
    // A book handed over from another user keeps its own age.
    guards_.lastBookMs = depthBookTimeMs(*book, now) - domshotStaleAgeMs();
    prints_.refreshVwap();

    if (quote_.hasBook) {
        frames_.repaintSoon = true;
        const bool wheelQuiet = pointer_.lastScrollMs() <= 0 || now - pointer_.lastScrollMs() > kWheelQuietMs;
        if (grid_.scrollTicks() != 0 && grid_.scrollFrac() == 0 && !pointer_.viewDragging() && wheelQuiet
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
    prints_.startFirstBook();
    logFormat(LogLevel::Info, "DomV2Window: real depth flowing ({}: {} bids / {} asks, bid={} ask={}{})",
              identity_.symbol.toStdString(), book.bids.size(), book.asks.size(), bid, ask,
              book.swapped ? ", feed sides auto-corrected" : "");
    staticLayerValid_ = false;
    update();
}

} // namespace veltrane
