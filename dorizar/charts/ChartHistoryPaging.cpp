/*
 * Decides from clock readings and bar times when a chart polls its bars again, when it asks for an
 * older page, and how a pending jump to a date goes on. Paging and the jump share one in-flight
 * flag, one last-asked second and one failure record, so a page requested for either holds back
 * the other. settle, endOlderWait or an answer without bars frees the flag; resetPaging clears
 * this state for another series.
 */
#include "charts/ChartHistoryPaging.h"

#include "settings/DisplayZone.h"

#include <QTime>
#include <QTimer>

#include <algorithm>

namespace veltrane {

namespace {

constexpr int64_t kStaleRefreshMs = 30000;

} // namespace

bool chartPollDue(int64_t nowMs, int64_t barMs, int64_t lastPollMs, int64_t lastPollBar, int32_t printsSincePoll)
{
    if (lastPollMs <= 0)
        return true;
    const int64_t since = nowMs - lastPollMs;
    if (barMs <= 0)
        return since >= 2000;
    // The bar index is taken 1.5 s late, so a new bar brings its poll 1500 ms after it opens: with
    // 60000 ms bars, 121499 still gives bar 1 and 121500 gives bar 2.
    if ((nowMs - 1500) / barMs != lastPollBar)
        return true;
    if (printsSincePoll == 0)
        return since >= 60000;
    // A twentieth of the bar, held to 2..30 s: 1-minute bars give 3000 ms, 5-minute bars 15000.
    return since >= std::clamp<int64_t>(barMs / 20, 2000, 30000);
}

ChartHistoryPaging::ChartHistoryPaging() = default;
ChartHistoryPaging::~ChartHistoryPaging() = default;

bool ChartHistoryPaging::takePoll(int64_t nowMs, int64_t barMs, int32_t printsSincePoll)
{
    if (!chartPollDue(nowMs, barMs, lastPollMs_, lastPollBar_, printsSincePoll))
        return false;
    lastPollMs_ = nowMs;
    // Must stay the same formula as in chartPollDue, or the two indexes would differ and polls
    // would come due early.
    if (barMs > 0)
        lastPollBar_ = (nowMs - 1500) / barMs;
    return true;
}

bool ChartHistoryPaging::takeStaleRefresh(int64_t nowMs, StaleState state)
{
    if (state.live || state.loading || state.replay || !state.hasSymbol)
        return false;
    if (nowMs - lastStaleRefreshMs_ <= kStaleRefreshMs)
        return false;
    lastStaleRefreshMs_ = nowMs;
    return true;
}

bool ChartHistoryPaging::waitsForRetry(qint64 beforeSec, int64_t nowMs) const
{
    return failedAtMs_ > 0 && beforeSec == failedBeforeSec_ && nowMs - failedAtMs_ < kOlderRetryGapMs;
}

bool ChartHistoryPaging::olderAllowed(qint64 beforeSec, int64_t nowMs, int64_t timeframeSec) const
{
    // A failed page has lastOlderSec_ back at 0, so only the retry gap holds it; a page that did
    // not fail stays refused by the lastOlderSec_ comparison even after its wait has ended.
    return !ownerFed_ && !olderInFlight_ && !exhausted_ && beforeSec != lastOlderSec_ && timeframeSec >= 1
           && !waitsForRetry(beforeSec, nowMs);
}

qint64 ChartHistoryPaging::followOlder(int64_t firstMs, uint64_t viewFirstBar, bool userView, int64_t nowMs,
                                       int64_t timeframeSec)
{
    if (firstMs <= 0)
        return 0;
    // Settling comes first, so a page that has just arrived frees the flag and the next one can be
    // asked for in this same call.
    settle(firstMs);
    if (viewFirstBar >= kLeftOldestBars)
        endOlderWait();
    noteOldestLoaded(firstMs);
    // The automatic first layout never pages; only a view the user moved does.
    if (!userView || viewFirstBar != 0)
        return 0;
    const qint64 beforeSec = oldestLoadedMs_ / 1000;
    if (!olderAllowed(beforeSec, nowMs, timeframeSec))
        return 0;
    noteOlderRequested(beforeSec);
    return beforeSec;
}

void ChartHistoryPaging::noteOlderRequested(qint64 beforeSec)
{
    olderInFlight_ = true;
    lastOlderSec_ = beforeSec;
}

void ChartHistoryPaging::settle(int64_t firstMs)
{
    if (olderInFlight_ && lastOlderSec_ > 0 && firstMs > 0 && firstMs < lastOlderSec_ * 1000)
        olderInFlight_ = false;
}

void ChartHistoryPaging::noteOlderResult(int added, int64_t nowMs)
{
    // The flag stays up when bars were added: settle clears it once the first loaded bar is older
    // than the page's beforeSec.
    if (added > 0)
        return;
    if (added < 0) {
        failedBeforeSec_ = lastOlderSec_;
        failedAtMs_ = nowMs;
        lastOlderSec_ = 0;
    } else {
        exhausted_ = true;
    }
    olderInFlight_ = false;
}

bool ChartHistoryPaging::startJump(int64_t startMs, int64_t endMs, int attempts)
{
    if (startMs <= 0 || endMs < startMs)
        return false;
    jumpMs_ = startMs;
    jumpEndMs_ = endMs;
    jumpAttemptsLeft_ = std::max(attempts, 0);
    return true;
}

int64_t ChartHistoryPaging::jumpShowEndMs(int64_t lastBarMs) const
{
    return lastBarMs > 0 && lastBarMs < jumpEndMs_ ? lastBarMs : jumpEndMs_;
}

ChartHistoryPaging::JumpStep ChartHistoryPaging::nextJumpStep(int64_t firstBarMs, int64_t lastBarMs,
                                                              int64_t timeframeSec, int64_t nowMs)
{
    if (lastBarMs > 0 && lastBarMs < jumpMs_) {
        endJump();
        return JumpStep::FailNewer;
    }
    if (exhausted_ || jumpAttemptsLeft_ <= 0 || timeframeSec <= 0) {
        endJump();
        return JumpStep::FailPast;
    }
    const qint64 beforeSec = firstBarMs / 1000;
    // Either a page is in flight or the first bar has not moved since the last request; neither
    // spends an attempt.
    if (olderInFlight_ || beforeSec == lastOlderSec_)
        return JumpStep::Wait;
    if (waitsForRetry(beforeSec, nowMs))
        return JumpStep::RetryLater;
    --jumpAttemptsLeft_;
    noteOlderRequested(beforeSec);
    return JumpStep::RequestOlder;
}

int ChartHistoryPaging::retryDelayMs(int64_t nowMs) const
{
    // A failure at 10000 asked about at 10500 gives 1500 ms; once the gap is over the result is 1,
    // and a clock set back cannot push it past 2000.
    return int(std::clamp<int64_t>(kOlderRetryGapMs - (nowMs - failedAtMs_), 1, kOlderRetryGapMs));
}

void ChartHistoryPaging::scheduleJumpRetry(int64_t nowMs, std::function<void()> retry)
{
    if (!retryTimer_) {
        retryTimer_ = std::make_unique<QTimer>();
        retryTimer_->setSingleShot(true);
        // Connected once, on creation; capturing this holds because the timer is owned by this
        // non-copyable object and dies with it.
        QObject::connect(retryTimer_.get(), &QTimer::timeout, [this] {
            // The retry may schedule the next one, which replaces retry_.
            if (const std::function<void()> retry = retry_)
                retry();
        });
    }
    retry_ = std::move(retry);
    retryTimer_->start(retryDelayMs(nowMs));
}

bool ChartHistoryPaging::isJumpRetryScheduled() const
{
    return retryTimer_ && retryTimer_->isActive();
}

ChartHistoryPaging::Arrival ChartHistoryPaging::arrival(const QString& symbol, const QString& timeframeKey,
                                                       const QString& chartSymbol, const QString& chartTimeframeKey,
                                                       const QString& compareSymbol)
{
    if (timeframeKey != chartTimeframeKey)
        return {};
    const auto same = [&symbol](const QString& other) { return symbol.compare(other, Qt::CaseInsensitive) == 0; };
    return {!compareSymbol.isEmpty() && same(compareSymbol), same(chartSymbol)};
}

int64_t ChartHistoryPaging::displayMidnightSec(const QDate& date)
{
    return displayWallTimeToMs(date, QTime(0, 0)) / 1000;
}

void ChartHistoryPaging::resetPaging()
{
    oldestLoadedMs_ = 0;
    olderInFlight_ = false;
    lastOlderSec_ = 0;
    exhausted_ = false;
    failedAtMs_ = 0;
    failedBeforeSec_ = 0;
    jumpMs_ = 0;
    jumpEndMs_ = 0;
    jumpAttemptsLeft_ = 0;
    // Stopping the timer is what drops the retry; retry_ keeps its callable until the next
    // schedule.
    if (retryTimer_)
        retryTimer_->stop();
}

} // namespace veltrane
