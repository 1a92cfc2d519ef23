// The session VWAP seed: the ladder walks the backend's recorded ticks back from the
// moment its symbol was loaded to the session start, 15-minute windows at a time, and
// folds them into the sums the live prints feed. One ladder of the process seeds at a
// time so a workspace of ladders does not hit the backend at once.
#include "dom/DomV2Window.h"

#include "marketdata/DepthBook.h"
#include "services/Logger.h"
#include "services/SessionToken.h"
#include "voice/InstrumentHours.h"

#include <QDateTime>
#include <QPointer>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int64_t kSeedWindowMs = 900'000;
constexpr int64_t kSeedLiveOverlapMs = 2000;
constexpr int kSeedWindowBudget = 96;
constexpr int kSeedEmptyWindowsTolerated = 7;

enum SeedState : uint8_t { SeedIdle = 0, Seeding = 1, SeedComplete = 2, SeedPartial = 3, SeedNone = 4 };

// The process-wide seed slot and the ladders waiting for it; weak, so a closed ladder
// drops out by itself.
QPointer<DomV2Window>& seedSlotHolder()
{
    static QPointer<DomV2Window> holder;
    return holder;
}

QList<QPointer<DomV2Window>>& seedQueue()
{
    static QList<QPointer<DomV2Window>> queue;
    return queue;
}

} // namespace

int64_t DomV2Window::sessionStartFor(int64_t ms)
{
    static const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    const QDateTime at = newYork.isValid() ? QDateTime::fromMSecsSinceEpoch(ms, newYork)
                                           : QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    const QDate day = at.time().hour() >= 18 ? at.date() : at.date().addDays(-1);
    const QDateTime start = newYork.isValid() ? QDateTime(day, QTime(18, 0), newYork)
                                              : QDateTime(day, QTime(18, 0), Qt::LocalTime);
    return start.toMSecsSinceEpoch();
}

void DomV2Window::setSeedTickFetcher(HistoricalTickFetcher* fetcher)
{
    if (!adoptTickFetcher(seed_.fetcher, fetcher))
        return;
    connect(fetcher, &HistoricalTickFetcher::windowReady, this, &DomV2Window::onSeedWindowReady);
    connect(fetcher, &HistoricalTickFetcher::windowFailed, this, &DomV2Window::onSeedWindowFailed);
}

void DomV2Window::startSessionVwapSeed()
{
    if (!modes_.historyFetch || depthClockPinned() || identity_.symbol.isEmpty() || sessionToken().isEmpty())
        return;
    if (seed_.symbol == identity_.symbol && seed_.state != SeedIdle)
        return;
    seed_.symbol = identity_.symbol;
    seed_.state = Seeding;
    seed_.gotData = false;
    seed_.emptyWindows = 0;
    seed_.truncated = false;
    prints_.markBucketsChanged();

    QPointer<DomV2Window>& holder = seedSlotHolder();
    if (holder.isNull()) {
        holder = this;
        seed_.holdsSlot = true;
        seedStep();
        return;
    }
    if (holder == this)
        return;
    QList<QPointer<DomV2Window>>& queue = seedQueue();
    if (!queue.contains(QPointer<DomV2Window>(this)))
        queue.append(this);
}

void DomV2Window::seedStep()
{
    const int64_t now = seedNowMs();
    if (seed_.anchorMs < 1)
        seed_.anchorMs = now;
    // Shut, the ladder seeds its market's session that ended last: at a weekend, Friday's;
    // a perpetual's never ends.
    const int64_t seedTo = std::min(now, seed_.anchorMs);
    const int64_t sessionEnd = instrumentLastSessionEndMs(seed_.symbol, seedTo);
    seed_.sessionStartMs = sessionStartFor(sessionEnd == seedTo ? sessionEnd : sessionEnd - 1);
    const int64_t end = sessionEnd - kSeedLiveOverlapMs;
    seed_.cursorMs = end;
    seed_.coveredFromMs = end;
    seed_.windowsLeft = kSeedWindowBudget;
    if (seed_.sessionStartMs >= end) {
        finishSeed(SeedComplete);
        return;
    }
    if (!seed_.fetcher)
        setSeedTickFetcher(new HistoricalTickFetcher(this));
    requestSeedWindow(std::max(seed_.sessionStartMs, end - kSeedWindowMs), end);
}

void DomV2Window::requestSeedWindow(int64_t from, int64_t to)
{
    if (from >= to) {
        finishSeed(seed_.gotData ? SeedComplete : SeedNone);
        return;
    }
    --seed_.windowsLeft;
    seed_.cursorMs = from;
    seed_.fetcher->fetchWindow(seed_.symbol, from, to);
}

void DomV2Window::addSeedTickToProfile(const HistoricalTick& tick)
{
    const int64_t key = ladderPriceKey(tick.price);
    prints_.addToProfile(key, tick.size, tick.isBuy);
    baseline_.addEarlierTick(key, tick.size, tick.isBuy, tick.tsMs);
}

void DomV2Window::foldSeedTicks(const QList<HistoricalTick>& ticks)
{
    // Newer ticks are the live prints' own: only the span before the anchor counts.
    const int64_t liveFrom = seed_.anchorMs - kSeedLiveOverlapMs;
    bool counted = false;
    for (const HistoricalTick& tick : ticks) {
        if (!(std::isfinite(tick.price) && tick.price > 0 && std::isfinite(tick.size) && tick.size > 0))
            continue;
        if (tick.tsMs >= liveFrom || tick.tsMs < seed_.sessionStartMs)
            continue;
        prints_.addToVwap(tick.price, tick.size);
        addSeedTickToProfile(tick);
        counted = true;
    }
    if (!counted)
        return;
    prints_.refreshVwap();
    prints_.markProfileChanged();
    prints_.markBucketsChanged();
    // Paced like a print: the windows of a seed come back a few ms apart, and a frame of its
    // own for each filled the passes the charts paint in.
    frames_.repaintSoon = true;
}

void DomV2Window::onSeedWindowReady(const QString& symbol, qint64 fromMs, qint64 /*toMs*/,
                                    const QList<HistoricalTick>& ticks, bool truncated, bool clamped)
{
    // The fetcher upper-cases what it asks for.
    if (seed_.state != Seeding || symbol.compare(seed_.symbol, Qt::CaseInsensitive) != 0
        || symbol.compare(identity_.symbol, Qt::CaseInsensitive) != 0)
        return;
    foldSeedTicks(ticks);
    if (!ticks.isEmpty()) {
        seed_.gotData = true;
        seed_.emptyWindows = 0;
    } else if (!seed_.gotData && ++seed_.emptyWindows > kSeedEmptyWindowsTolerated) {
        finishSeed(SeedNone);
        return;
    }
    // A window the backend cut short leaves a hole: the seed stops there as partial.
    if (truncated || clamped) {
        seed_.truncated = true;
        finishSeed(seed_.gotData ? SeedPartial : SeedNone);
        return;
    }
    seed_.coveredFromMs = fromMs;
    if (fromMs <= seed_.sessionStartMs)
        finishSeed(seed_.gotData ? SeedComplete : SeedNone);
    else if (seed_.windowsLeft <= 0)
        finishSeed(seed_.gotData ? SeedPartial : SeedNone);
    else
        requestSeedWindow(std::max(seed_.sessionStartMs, seed_.cursorMs - kSeedWindowMs), seed_.cursorMs);
}

void DomV2Window::onSeedWindowFailed(const QString& symbol, qint64 /*fromMs*/, qint64 /*toMs*/, int httpStatus,
                                     const QString& reason)
{
    if (seed_.state != Seeding || symbol.compare(seed_.symbol, Qt::CaseInsensitive) != 0)
        return;
    logFormat(LogLevel::Info, "DomV2Window: session VWAP seed stopped ({}: http {} - {}), covered {} min of session",
              seed_.symbol.toStdString(), httpStatus, reason.toStdString(),
              (seed_.anchorMs - seed_.coveredFromMs) / 60'000);
    finishSeed(seed_.gotData ? SeedPartial : SeedNone);
}

void DomV2Window::finishSeed(int state)
{
    seed_.state = uint8_t(state == SeedComplete && seed_.truncated ? SeedPartial : state);
    seed_.windowsLeft = 0;
    if (seed_.fetcher)
        seed_.fetcher->cancel();
    prints_.markBucketsChanged();
    frames_.repaintSoon = true;
    update();
    releaseSeedSlot();
}

void DomV2Window::stopLiveBackfill()
{
    modes_.historyFetch = false;
    if (backfill_.fetcher)
        backfill_.fetcher->cancel();
    if (seed_.fetcher)
        seed_.fetcher->cancel();
    backfill_.windowsLeft = 0;
    seed_.state = SeedIdle;
    seed_.symbol.clear();
    seed_.windowsLeft = 0;
    seedQueue().removeAll(QPointer<DomV2Window>(this));
    releaseSeedSlot();
    frames_.repaintSoon = true;
    update();
}

void DomV2Window::releaseSeedSlot()
{
    if (!seed_.holdsSlot)
        return;
    seed_.holdsSlot = false;
    QPointer<DomV2Window>& holder = seedSlotHolder();
    if (holder == this)
        holder.clear();
    QList<QPointer<DomV2Window>>& queue = seedQueue();
    while (!queue.isEmpty()) {
        const QPointer<DomV2Window> next = queue.takeFirst();
        if (next.isNull() || next == this || next->seed_.state != Seeding)
            continue;
        holder = next;
        next->seed_.holdsSlot = true;
        next->seedStep();
        break;
    }
}

void DomV2Window::startNewSession()
{
    prints_.startNewSession();
    clearDeltaBaseline();
    seed_.restart(seedNowMs());
    if (seed_.fetcher)
        seed_.fetcher->cancel();
    releaseSeedSlot();
    startSessionVwapSeed();
    bookMemory_.forgetPeaks();
    if (quote_.hasBook)
        rebuildRowsFromMaps();
    staticLayerValid_ = false;
    frames_.repaintSoon = true;
    update();
}

} // namespace veltrane
