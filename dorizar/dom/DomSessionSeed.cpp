/*
 * Fills in the part of a trading session that passed before the ladder began listening, by
 * fetching past ticks in windows that run backwards from the session's end or the anchor. One seed
 * at a time holds a process-wide slot; others wait in a queue, and releaseSlot() starts the next.
 * Each answered window is folded into the sink and leads to the next request, until the session's
 * start, a cut window, a failure or the budget ends the seed through finish(). The slot and queue
 * are plain statics without a lock, so all seeds have to live on one thread.
 */
#include "dom/DomSessionSeed.h"

#include "journal/HistoricalTickFetcher.h"
#include "marketdata/DepthBook.h"
#include "services/Logger.h"
#include "services/SessionToken.h"
#include "voice/InstrumentHours.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int64_t kSeedWindowMs = 900'000;
constexpr int64_t kSeedLiveOverlapMs = 2000;
// 96 windows of 15 minutes reach back 24 hours.
constexpr int kSeedWindowBudget = 96;
// The eighth empty window in a row ends a seed that has had no ticks yet, two hours back from
// where it began.
constexpr int kSeedEmptyWindowsTolerated = 7;

// The process-wide slot and the seeds waiting for it; a seed takes itself out as it goes.
DomSessionSeed*& seedSlotHolder()
{
    static DomSessionSeed* holder = nullptr;
    return holder;
}

QList<DomSessionSeed*>& seedQueue()
{
    static QList<DomSessionSeed*> queue;
    return queue;
}

} // namespace

// The queue holds bare pointers, so the seed must leave it before it is gone. Releasing the slot
// may run the next seed's first step from within this destructor.
DomSessionSeed::~DomSessionSeed()
{
    state_ = Idle;
    seedQueue().removeAll(this);
    releaseSlot();
}

// Sessions start at 18:00 New York time: 17:59 on a Tuesday belongs to Monday's start, 18:00 to
// Tuesday's own. Building the start from the calendar date keeps it at 18:00 across clock changes,
// which subtracting hours would not.
int64_t DomSessionSeed::sessionStartFor(int64_t ms)
{
    static const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    const QDateTime at = newYork.isValid() ? QDateTime::fromMSecsSinceEpoch(ms, newYork)
                                           : QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    const QDate day = at.time().hour() >= 18 ? at.date() : at.date().addDays(-1);
    const QDateTime start = newYork.isValid() ? QDateTime(day, QTime(18, 0), newYork)
                                              : QDateTime(day, QTime(18, 0), Qt::LocalTime);
    return start.toMSecsSinceEpoch();
}

int64_t DomSessionSeed::nowMs() const
{
    return clock_ ? clock_() : depthClockMs();
}

int64_t DomSessionSeed::coveredMs() const
{
    const int64_t covered = anchorMs_ - coveredFromMs_;
    return (coveredFromMs_ > 0 && covered > 0) ? covered : 0;
}

void DomSessionSeed::start(const QString& symbol)
{
    // A finished seed is not Idle either, so asking again for the same symbol does nothing until
    // restart() or stop() has reset it.
    if (symbol_ == symbol && state_ != Idle)
        return;
    symbol_ = symbol;
    state_ = Seeding;
    gotData_ = false;
    emptyWindows_ = 0;
    truncated_ = false;
    if (sink_.started)
        sink_.started();

    DomSessionSeed*& holder = seedSlotHolder();
    if (!holder) {
        holder = this;
        holdsSlot_ = true;
        step();
        return;
    }
    if (holder == this)
        return;
    QList<DomSessionSeed*>& queue = seedQueue();
    if (!queue.contains(this))
        queue.append(this);
}

void DomSessionSeed::startIfAllowed(const QString& symbol, bool historyFetch)
{
    if (!historyFetch || depthClockPinned() || symbol.isEmpty() || sessionToken().isEmpty())
        return;
    start(symbol);
}

// A seed still waiting keeps its place in the queue; being Idle, it is passed over unless start()
// is called again before its turn.
void DomSessionSeed::restart(int64_t now)
{
    anchorMs_ = now;
    state_ = Idle;
    symbol_.clear();
    coveredFromMs_ = 0;
    cursorMs_ = 0;
    windowsLeft_ = 0;
    if (fetcher_)
        fetcher_->cancel();
    releaseSlot();
}

void DomSessionSeed::stop()
{
    if (fetcher_)
        fetcher_->cancel();
    state_ = Idle;
    symbol_.clear();
    windowsLeft_ = 0;
    seedQueue().removeAll(this);
    releaseSlot();
}

void DomSessionSeed::step()
{
    const int64_t now = nowMs();
    if (anchorMs_ < 1)
        anchorMs_ = now;
    // Shut, the ladder seeds its market's session that ended last: at a weekend, Friday's;
    // a perpetual's never ends.
    const int64_t seedTo = std::min(now, anchorMs_);
    const int64_t sessionEnd = instrumentLastSessionEndMs(symbol_, seedTo);
    // An end in the past is stepped back by 1 ms, because an end at exactly 18:00 would otherwise
    // yield the start of the following session instead of the one that ended.
    sessionStartMs_ = sessionStartFor(sessionEnd == seedTo ? sessionEnd : sessionEnd - 1);
    const int64_t end = sessionEnd - kSeedLiveOverlapMs;
    cursorMs_ = end;
    coveredFromMs_ = end;
    windowsLeft_ = kSeedWindowBudget;
    // A session that opened one second before the anchor has its start after `end`, so there is
    // nothing to fetch and the seed is complete at once.
    if (sessionStartMs_ >= end) {
        finish(Complete);
        return;
    }
    if (!fetcher_ && sink_.makeFetcher)
        sink_.makeFetcher();
    requestWindow(std::max(sessionStartMs_, end - kSeedWindowMs), end);
}

void DomSessionSeed::requestWindow(int64_t from, int64_t to)
{
    if (from >= to) {
        finish(gotData_ ? Complete : NoData);
        return;
    }
    --windowsLeft_;
    // The cursor becomes this window's start, which windowReady() uses as the end of the next,
    // older window, so the windows join without a gap.
    cursorMs_ = from;
    if (fetcher_)
        fetcher_->fetchWindow(symbol_, from, to);
}

void DomSessionSeed::foldTicks(const QList<HistoricalTick>& ticks)
{
    // Newer ticks are the live prints' own: only the span before the anchor counts.
    const int64_t liveFrom = anchorMs_ - kSeedLiveOverlapMs;
    bool counted = false;
    for (const HistoricalTick& tick : ticks) {
        if (!(std::isfinite(tick.price) && tick.price > 0 && std::isfinite(tick.size) && tick.size > 0))
            continue;
        if (tick.tsMs >= liveFrom || tick.tsMs < sessionStartMs_)
            continue;
        if (sink_.foldTick)
            sink_.foldTick(tick);
        counted = true;
    }
    if (counted && sink_.ticksFolded)
        sink_.ticksFolded();
}

void DomSessionSeed::windowReady(const QString& symbol, int64_t fromMs, const QList<HistoricalTick>& ticks,
                                 bool truncated, bool clamped)
{
    // The fetcher upper-cases what it asks for.
    if (state_ != Seeding || symbol.compare(symbol_, Qt::CaseInsensitive) != 0)
        return;
    foldTicks(ticks);
    if (!ticks.isEmpty()) {
        gotData_ = true;
        emptyWindows_ = 0;
    } else if (!gotData_ && ++emptyWindows_ > kSeedEmptyWindowsTolerated) {
        finish(NoData);
        return;
    }
    // A window the backend cut short leaves a hole: the seed stops there as partial.
    if (truncated || clamped) {
        // The ticks that did arrive are already folded, but coveredFromMs_ stays at the last whole
        // window.
        truncated_ = true;
        finish(gotData_ ? Partial : NoData);
        return;
    }
    coveredFromMs_ = fromMs;
    if (fromMs <= sessionStartMs_)
        finish(gotData_ ? Complete : NoData);
    else if (windowsLeft_ <= 0)
        finish(gotData_ ? Partial : NoData);
    else
        requestWindow(std::max(sessionStartMs_, cursorMs_ - kSeedWindowMs), cursorMs_);
}

void DomSessionSeed::windowFailed(const QString& symbol, int httpStatus, const QString& reason)
{
    if (state_ != Seeding || symbol.compare(symbol_, Qt::CaseInsensitive) != 0)
        return;
    logFormat(LogLevel::Info, "DomV2Window: session VWAP seed stopped ({}: http {} - {}), covered {} min of session",
              symbol_.toStdString(), httpStatus, reason.toStdString(), (anchorMs_ - coveredFromMs_) / 60'000);
    finish(gotData_ ? Partial : NoData);
}

void DomSessionSeed::finish(State state)
{
    // The state is settled before the sink is told, so `ended` can read the outcome. The slot goes
    // last, since releasing it may run another seed's step at once.
    state_ = state == Complete && truncated_ ? Partial : state;
    windowsLeft_ = 0;
    if (fetcher_)
        fetcher_->cancel();
    if (sink_.ended)
        sink_.ended();
    releaseSlot();
}

void DomSessionSeed::releaseSlot()
{
    if (!holdsSlot_)
        return;
    holdsSlot_ = false;
    DomSessionSeed*& holder = seedSlotHolder();
    if (holder == this)
        holder = nullptr;
    QList<DomSessionSeed*>& queue = seedQueue();
    while (!queue.isEmpty()) {
        DomSessionSeed* const next = queue.takeFirst();
        if (next == this || next->state_ != Seeding)
            continue;
        // The slot is handed over before step(), because a seed with nothing to fetch finishes
        // inside that call and must be able to pass the slot on itself.
        holder = next;
        next->holdsSlot_ = true;
        next->step();
        break;
    }
}

} // namespace veltrane
