/*
 * Rebuilds a level's past touches from historical ticks, taking jobs from a first-in, first-out
 * queue. `backfillLevel` queues a job, `fetchNextWindow` requests its oldest remaining window, and
 * `onWindowReady` feeds the ticks to the job's classifier and asks for the next. When no windows
 * remain, `finishJob` hands the rows to the store, whose answer leads to `endJob` and the next
 * job. `current` has meaning only while `busy` is set, and `jobSerial_` tells a late store answer
 * that its job was cancelled. `backfillFromTicks` runs the same classification at once, outside
 * the queue.
 */
#include "journal/LevelBackfiller.h"

#include "journal/LevelTouchEngine.h"
#include "journal/LevelsStore.h"
#include "marketdata/Symbols.h"
#include "services/Logger.h"

#include <QDateTime>

#include <algorithm>

namespace veltrane {

namespace {

constexpr int kRowsReserved = 64;

int64_t wallClockMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

BackfillClassification::BackfillClassification(const LevelObject& level)
    : classifier(level, tickSizeForSymbol(level.symbol))
{
    rows.reserve(kRowsReserved);
}

void BackfillClassification::feed(const QList<HistoricalTick>& ticks, int64_t fromMs, int64_t nowMs)
{
    // The instrument's record may have come since the job was queued: each window is
    // classified on the tick as it now stands.
    classifier.setTickSize(tickSizeForSymbol(classifier.level.symbol));
    // Counted before the time filter below: ticks that are all left out still show that the
    // service had data, and `finishJob` then records the coverage even without rows.
    anyTicks = anyTicks || !ticks.isEmpty();
    for (const HistoricalTick& tick : ticks) {
        // Equal times pass, so several prints of one millisecond all count: after a tick at 1000,
        // another at 1000 is fed and one at 999 is dropped. `lastFedMs` outlives the call, so time
        // never runs backwards for the classifier across windows.
        if (tick.tsMs < fromMs || tick.tsMs > nowMs || tick.tsMs < lastFedMs)
            continue;
        lastFedMs = tick.tsMs;
        LevelTouchEngine::classifyHistoricalTick(classifier, tick.tsMs, tick.price, rows);
    }
}

LevelBackfiller& LevelBackfiller::instance()
{
    static LevelBackfiller backfiller;
    return backfiller;
}

LevelBackfiller::LevelBackfiller() : fetcher(new HistoricalTickFetcher(this)), clock_(wallClockMs)
{
    connect(fetcher, &HistoricalTickFetcher::windowReady, this, &LevelBackfiller::onWindowReady);
    connect(fetcher, &HistoricalTickFetcher::windowFailed, this, &LevelBackfiller::onWindowFailed);
}

void LevelBackfiller::setClock(std::function<int64_t()> clock)
{
    clock_ = clock ? std::move(clock) : std::function<int64_t()>(wallClockMs);
}

// The full look-back of 21,600,000 ms makes exactly 24 windows of 900,000 ms, the most allowed. A
// level created 20 minutes ago gets two, of 15 and 5 minutes; one created at or after `nowMs` gets
// none.
QList<QPair<int64_t, int64_t>> LevelBackfiller::windowsFor(const LevelObject& level, int64_t nowMs)
{
    QList<QPair<int64_t, int64_t>> windows;
    int64_t start = nowMs - kLookBackMs;
    // No history from before the level existed.
    if (level.created_ms > 0 && level.created_ms > start)
        start = level.created_ms;
    if (start >= nowMs)
        return windows;
    int64_t from = start;
    for (int i = 0; i < kMaxWindows; ++i) {
        const int64_t to = std::min(nowMs, from + kWindowMs);
        windows.append({from, to});
        if (to >= nowMs)
            break;
        from = to;
    }
    return windows;
}

void LevelBackfiller::backfillLevel(const LevelObject& level)
{
    if (level.id == 0 || level.symbol.isEmpty())
        return;
    if (holdsJobFor(level.id))
        return;
    BackfillJob job;
    job.level = level;
    job.windows = windowsFor(level, clock_());
    if (job.windows.isEmpty())
        return;
    // Fixed here because the window list shrinks as windows are fetched, while progress needs the
    // original total.
    job.chunkTotal = int32_t(job.windows.size());
    job.classified = BackfillClassification(level);
    queue.append(std::move(job));
    if (!busy)
        startNextJob();
}

bool LevelBackfiller::holdsJobFor(qint64 levelId) const
{
    const auto sameLevel = [levelId](const BackfillJob& job) { return job.level.id == levelId; };
    // `current` is asked only while busy; when idle it is a blank job.
    return (busy && sameLevel(current)) || std::any_of(queue.cbegin(), queue.cend(), sameLevel);
}

void LevelBackfiller::cancelAll()
{
    fetcher->cancel();
    queue.clear();
    // A store already under way cannot be recalled, so its answer is made stale instead: it
    // carries the old serial.
    ++jobSerial_;
    busy = false;
    current = BackfillJob();
}

void LevelBackfiller::cancelExcept(const QStringList& kept)
{
    const auto dropped = [&kept](const BackfillJob& job) {
        return !kept.contains(job.level.symbol, Qt::CaseInsensitive);
    };
    // The queue is pruned first, so the job started at the end is one of those kept.
    queue.removeIf(dropped);
    if (!busy || !dropped(current))
        return;
    fetcher->cancel();
    ++jobSerial_;
    busy = false;
    current = BackfillJob();
    startNextJob();
}

void LevelBackfiller::startNextJob()
{
    if (busy || queue.isEmpty())
        return;
    current = queue.takeFirst();
    busy = true;
    fetchNextWindow();
}

void LevelBackfiller::fetchNextWindow()
{
    if (!busy)
        return;
    if (current.windows.isEmpty()) {
        finishJob();
        return;
    }
    const QPair<int64_t, int64_t> window = current.windows.takeFirst();
    currentFromMs = window.first;
    currentToMs = window.second;
    // The single retry is granted per window, not per job.
    retried = false;
    fetcher->fetchWindow(current.level.symbol, currentFromMs, currentToMs);
}

bool LevelBackfiller::isCurrentSymbol(const QString& symbol) const
{
    return busy && symbol.toUpper() == current.level.symbol.toUpper();
}

void LevelBackfiller::onWindowReady(const QString& symbol, qint64 fromMs, qint64 /*toMs*/,
                                    const QList<HistoricalTick>& ticks, bool truncated, bool clamped)
{
    if (!isCurrentSymbol(symbol))
        return;
    if (!ticks.isEmpty()) {
        const int64_t firstMs = ticks.first().tsMs;
        // Coverage normally starts at the window's start, even if the first trade came later. With
        // a start of 1000 and a first tick at 1400 it is 1000, but 1400 if the service clamped the
        // range. The lowest value wins, 0 stands for none yet, and it must be set before `feed`,
        // which drops ticks older than it.
        const int64_t candidate = clamped || firstMs < fromMs ? firstMs : fromMs;
        if (current.coveredFromMs == 0 || candidate < current.coveredFromMs)
            current.coveredFromMs = candidate;
    }
    if (truncated)
        logFormat(LogLevel::Warn,
                  "Level backfill: window [{} ms] for level {} was server-truncated (50k cap) — score may "
                  "under-count this window",
                  fromMs, current.level.id);
    // Classified now, so the job's end stores rows instead of working through hours of ticks.
    current.classified.feed(ticks, current.coveredFromMs, clock_());
    // The window just fed has already left the list: 23 remaining of 24 reports 1.
    emit backfillProgress(current.level.id, current.chunkTotal - int(current.windows.size()), current.chunkTotal);
    fetchNextWindow();
}

void LevelBackfiller::onWindowFailed(const QString& symbol, qint64 /*fromMs*/, qint64 /*toMs*/, int httpStatus,
                                     const QString& /*reason*/)
{
    if (!isCurrentSymbol(symbol))
        return;
    // One more try for the same window, except after status 403. If that fails too, the remaining
    // windows are given up, but what earlier windows yielded is still stored.
    if (httpStatus != kNoRetryStatus && !retried && currentFromMs < currentToMs) {
        retried = true;
        fetcher->fetchWindow(current.level.symbol, currentFromMs, currentToMs);
        return;
    }
    current.windows.clear();
    finishJob();
}

void LevelBackfiller::finishJob()
{
    // A copy is needed: `endJob` blanks `current` before it emits, and a reference into it would
    // be blanked too.
    const LevelObject level = current.level;
    if (!current.classified.anyTicks) {
        endJob(level, 0);
        return;
    }
    // Stored on a worker; the next job waits for the answer, and a cancel meanwhile drops it.
    LevelsStore::instance().storeBackfillAsync(this, level.id, level.symbol, current.classified.rows,
                                               current.coveredFromMs,
                                               [this, level, serial = jobSerial_](int32_t rows) {
                                                   // `busy` stays set until this answer. A job stored
                                                   // under serial 4 and cancelled meanwhile finds 5
                                                   // here and ends nothing.
                                                   if (serial == jobSerial_)
                                                       endJob(level, rows);
                                               });
}

void LevelBackfiller::endJob(const LevelObject& level, int32_t rows)
{
    // Cleared before the signal, so a slot may call `backfillLevel` straight away, even for this
    // level. If that starts a job, the call to `startNextJob` below finds `busy` set and does
    // nothing.
    busy = false;
    current = BackfillJob();
    emit backfillDone(level.id, level.symbol, rows);
    if (!queue.isEmpty())
        startNextJob();
}

int32_t LevelBackfiller::backfillFromTicks(const LevelObject& level, const QList<HistoricalTick>& ticks,
                                           int64_t fromMs)
{
    BackfillClassification classified(level);
    classified.feed(ticks, fromMs, clock_());
    LevelsStore& store = LevelsStore::instance();
    const int32_t inserted =
        classified.rows.isEmpty() ? 0 : store.recordTouchesBulk(level.id, level.symbol, classified.rows);
    // Recorded even when no row came out, so the span counts as covered.
    store.setBackfilledFrom(level.id, fromMs);
    return inserted;
}

} // namespace veltrane
