// Depth-book ingest: the symbol guard and the book guards' verdict, then one pass per side
// that rebuilds the rows, the size memories, the pulled-liquidity events and the liquidity
// gauges, and installs the book.
#include "dom/DomV2Window.h"

#include "marketdata/DepthBook.h"
#include "marketdata/Symbols.h"
#include "services/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace veltrane {

namespace {

// Both entry points end in ingestDepthBook, the JSON one after parsing. A book that fails a check
// is dropped; an accepted one moves the grid to its reference price, has its rows built in a spare
// vector and swaps them in. The first book then repaints everything at once, while later ones ask
// for a paced repaint and refresh the static layer only when the view is scrolled away and at
// rest.
constexpr int64_t kWheelQuietMs = 259;
constexpr int64_t kStaticRebuildGapMs = 49;

// Turns NaN and infinity into 0, which the price checks below read as no price.
double finiteOrZero(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

bool DomV2Window::isPostReconnectPullGap(qint64 nowMs, qint64 lastDepthMs)
{
    return DomBookGuards::isPostReconnectPullGap(nowMs, lastDepthMs);
}

bool DomV2Window::relayTradeIsDuplicate(qint64 nowMs, qint64 brokerTradeUntilMs)
{
    return DomPrintMemory::relayIsDuplicate(nowMs, brokerTradeUntilMs);
}

void DomV2Window::ingestDepthSnapshot(const QString& symbol, const QJsonObject& data, bool brokerDirect)
{
    ingestDepthBook(symbol, std::make_shared<const DepthBook>(parseDepthBook(data)), brokerDirect);
}

void DomV2Window::ingestDepthBook(const QString& symbol, std::shared_ptr<const DepthBook> book, bool brokerDirect)
{
    if (!book)
        return;
    if (!identity_.takes(symbol))
        return;
    const int64_t now = depthClockMs();
    bool rebase = false;
    if (!guards_.pass(*book, brokerDirect, now, quote_.hasBook, identity_.symbol, rebase))
        return;
    // A one-sided book goes on; one with no levels at all leaves the current rows standing.
    if (book->bids.empty() && book->asks.empty())
        return;

    const double bid = finiteOrZero(book->bestBid);
    const double ask = finiteOrZero(book->bestAsk);
    const double mid = finiteOrZero(book->mid);
    const QString& instrument = identity_.symbol.isEmpty() ? symbol : identity_.symbol;
    const double t = grid_.tickForBook(instrument, book->tickSize, bid, ask);
    // With bid 0 and ask 100.5 the reference is 100.5; mid counts only when both sides lack a
    // price.
    const double reference = bid > 0 ? bid : (ask > 0 ? ask : mid);
    const double step = grid_.tickGroup() * t;

    // Must precede bookMemory_.take, which builds the rows against this grid.
    grid_.followReference(reference, t, settings_.followPrice, settings_.keepCentered, now);
    grid_.setBookTick(t);
    quote_.bid = bid;
    quote_.ask = ask;

    // Built aside and swapped in, so the renderer never sees a half-built grid.
    std::vector<DomRow> rows = std::move(spareRows_);
    const DomBookStep bookStep{reference, mid, t, step, rebase, switches_.depthProfile, now};
    bookMemory_.take(book->bids, book->asks, bookStep, grid_, rows);
    // The time is stamped only when the detector was really fed, because the book panel judges the
    // age of its marks by it.
    if (!rebase && bookMemory_.feedFlowDetector(flowDetector_, bid, ask, t, now))
        flowDetectorLastMs_ = now;

    // After the swap, rows holds the previous grid, whose storage is kept for the next book.
    grid_.swapRows(rows);
    spareRows_ = std::move(rows);
    quote_.reference = mid;
    // A book handed over from another user keeps its own age.
    guards_.setLastBookMs(depthBookTimeMs(*book, now) - guards_.staleAgeMs(depthClockPinned()));
    prints_.refreshVwap();

    if (quote_.hasBook) {
        frames_.repaintSoon = true;
        const bool wheelQuiet = pointer_.lastScrollMs() <= 0 || now - pointer_.lastScrollMs() > kWheelQuietMs;
        // Waits until the wheel has been still for more than 259 ms, no drag is under way and the
        // last rebuild is more than 49 ms old.
        if (grid_.scrollTicks() != 0 && grid_.scrollFrac() == 0 && !pointer_.viewDragging() && wheelQuiet
            && now - pacing_.lastRebuildMs > kStaticRebuildGapMs) {
            staticLayerValid_ = false;
            pacing_.lastRebuildMs = now;
            ++pacing_.rebuilds;
        }
        return;
    }
    quote_.hasBook = true;
    prints_.startFirstBook();
    logFormat(LogLevel::Info, "DomV2Window: real depth flowing ({}: {} bids / {} asks, bid={} ask={}{})",
              identity_.symbol.toStdString(), book->bids.size(), book->asks.size(), bid, ask,
              book->swapped ? ", feed sides auto-corrected" : "");
    staticLayerValid_ = false;
    update();
}

} // namespace veltrane
