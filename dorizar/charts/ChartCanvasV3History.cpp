// The chart's timeframe, its history requests and their answers, paging in older bars,
// the jump to a date and the mapping of a time to x.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartBuildJob.h"
#include "marketdata/TimeframeBus.h"
#include "marketdata/TimeframeIds.h"
#include "settings/DisplayZone.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kJumpAttempts = 8;
constexpr int64_t kJumpWindowMs = 86'399'999;
// A failed older page may be asked for again, but not on the very next frame.
constexpr int64_t kOlderRetryGapMs = 2000;
// A view this far from the oldest bar no longer waits for an older page.
constexpr uint64_t kLeftOldestBars = 31;

QString jumpNewerText()
{
    return QStringLiteral("That date is newer than the loaded series.");
}

QString jumpPastText()
{
    return QStringLiteral("That date is past the history this timeframe reaches — try a higher timeframe.");
}

int64_t barMs(const ChartV2Bar& bar)
{
    return barTimeMs(double(bar.time));
}

} // namespace

void ChartCanvasV3::setTimeframe(const QString& timeframe)
{
    const QString next = canonicalTimeframe(timeframe);
    if (next.isEmpty() || next == identity_.timeframe)
        return;
    resetInteraction();
    identity_.timeframe = next;
    refreshSymbolDerived();
    resetViewState();
    clearLiveBar();
    build_.loading = true;
    build_.loadingSinceMs = nowMs();
    resetPagingState();
    if (!compare_.symbol.isEmpty()) {
        // The compare series of the old timeframe is gone; a build in flight is dropped.
        clearCompareData();
        emit historyRequested(compare_.symbol, identity_.timeframe);
    }
    rebuildWorkspace(true);
    invalidateStudies();
    emit historyRequested(identity_.symbol, identity_.timeframe);
    emit timeframeChanged(identity_.timeframe);
}

void ChartCanvasV3::onHistoryIngested(const QString& symbol, const QString& timeframe)
{
    if (timeframe != storeTimeframeKey(identity_.timeframe))
        return;
    if (!compare_.symbol.isEmpty() && symbol.compare(compare_.symbol, Qt::CaseInsensitive) == 0)
        rebuildCompareSeries();
    if (symbol.compare(identity_.symbol, Qt::CaseInsensitive) != 0)
        return;
    build_.loading = false;
    rebuildWorkspace(false);
    markFrameDirty();
}

void ChartCanvasV3::resetViewState()
{
    time_.reset();
    frame_.lastPlotWidth = -1.0;
    frame_.knownBarCount = 0;
    price_.resetFit();
}

void ChartCanvasV3::noteOlderHistoryResult(int added)
{
    if (added > 0) {
        // The bars come through the store; the request ends once they are seen.
        markFrameDirty();
        update();
        return;
    }
    if (added < 0) {
        history_.failedBeforeSec = history_.lastOlderSec;
        history_.failedAtMs = nowMs();
        history_.lastOlderSec = 0;
    } else {
        history_.exhausted = true;
    }
    history_.olderInFlight = false;
    if (history_.jumpMs > 0)
        jumpToTime();
    markFrameDirty();
    update();
}

bool ChartCanvasV3::olderRequestWaitsForRetry(qint64 beforeSec) const
{
    return history_.failedAtMs > 0 && beforeSec == history_.failedBeforeSec
           && nowMs() - history_.failedAtMs < kOlderRetryGapMs;
}

bool ChartCanvasV3::olderRequestAllowed(qint64 beforeSec) const
{
    return !flags_.ownerFedHistory && !history_.olderInFlight && !history_.exhausted && beforeSec != history_.lastOlderSec
           && timeframeSeconds(identity_.timeframe) >= 1 && !olderRequestWaitsForRetry(beforeSec);
}

void ChartCanvasV3::requestOlderHistory(qint64 beforeSec)
{
    history_.olderInFlight = true;
    history_.lastOlderSec = beforeSec;
    emit olderHistoryRequested(identity_.symbol, identity_.timeframe, beforeSec);
}

void ChartCanvasV3::settleOlderRequest()
{
    const int64_t firstMs = firstBarTimeMs();
    if (history_.olderInFlight && history_.lastOlderSec > 0 && firstMs > 0 && firstMs < history_.lastOlderSec * 1000)
        history_.olderInFlight = false;
}

void ChartCanvasV3::followOlderHistory()
{
    const int64_t firstMs = firstBarTimeMs();
    if (firstMs <= 0)
        return;
    settleOlderRequest();
    if (time_.view().firstBar >= kLeftOldestBars)
        history_.olderInFlight = false;
    history_.oldestLoadedMs = firstMs;
    // The automatic first layout never pages; only a view the user moved does.
    if (time_.view().barSpacing <= 0 || flags_.replay || flags_.frozenView || time_.view().firstBar != 0)
        return;
    const qint64 beforeSec = history_.oldestLoadedMs / 1000;
    if (olderRequestAllowed(beforeSec))
        requestOlderHistory(beforeSec);
}

void ChartCanvasV3::jumpToDate(const QDate& date)
{
    if (!date.isValid())
        return;
    // Midnight of that date in the display zone, right across a daylight-saving change.
    const int64_t t = date.startOfDay(Qt::UTC).toSecsSinceEpoch();
    const int32_t a = displayZoneOffsetSec(t);
    int64_t start = t - a;
    const int32_t c = displayZoneOffsetSec(start);
    if (c != a)
        start = t - c;
    if (start <= 0) {
        // No series reaches back before the epoch; say so rather than ignore the request.
        emit jumpToDateFailed(jumpPastText());
        return;
    }
    history_.jumpMs = start * 1000;
    history_.jumpEndMs = history_.jumpMs + kJumpWindowMs;
    history_.jumpAttemptsLeft = kJumpAttempts;
    jumpToTime();
}

void ChartCanvasV3::failJump(const QString& reason)
{
    history_.jumpMs = 0;
    emit jumpToDateFailed(reason);
}

void ChartCanvasV3::jumpToTime()
{
    if (history_.jumpMs <= 0)
        return;
    // Run on every install, so the page a jump asked for ends its wait here.
    settleOlderRequest();
    const ChartV2Result* bars = chartBarsOf(workspace().get());
    const int64_t lastMs = bars ? barMs(bars->bars[bars->bar_count - 1]) : 0;
    const int64_t endMs = lastMs > 0 && lastMs < history_.jumpEndMs ? lastMs : history_.jumpEndMs;
    if (zoomToTimeRange(history_.jumpMs, endMs)) {
        history_.jumpMs = 0;
        history_.oldestLoadedMs = firstBarTimeMs();
        markFrameDirty();
        update();
        return;
    }
    if (lastMs > 0 && lastMs < history_.jumpMs) {
        failJump(jumpNewerText());
        return;
    }
    if (history_.exhausted || history_.jumpAttemptsLeft <= 0 || timeframeSeconds(identity_.timeframe) <= 0) {
        failJump(jumpPastText());
        return;
    }
    if (history_.olderInFlight)
        return;
    const qint64 beforeSec = firstBarTimeMs() / 1000;
    if (beforeSec == history_.lastOlderSec)
        return;
    if (olderRequestWaitsForRetry(beforeSec)) {
        scheduleJumpRetry();
        return;
    }
    --history_.jumpAttemptsLeft;
    requestOlderHistory(beforeSec);
}

void ChartCanvasV3::scheduleJumpRetry()
{
    if (!history_.jumpRetryTimer) {
        history_.jumpRetryTimer = new QTimer(this);
        history_.jumpRetryTimer->setSingleShot(true);
        connect(history_.jumpRetryTimer, &QTimer::timeout, this, &ChartCanvasV3::jumpToTime);
    }
    const int64_t waited = nowMs() - history_.failedAtMs;
    history_.jumpRetryTimer->start(int(std::clamp<int64_t>(kOlderRetryGapMs - waited, 1, kOlderRetryGapMs)));
}

void ChartCanvasV3::resetPagingState()
{
    history_.oldestLoadedMs = 0;
    history_.olderInFlight = false;
    history_.lastOlderSec = 0;
    history_.exhausted = false;
    history_.failedAtMs = 0;
    history_.failedBeforeSec = 0;
    history_.jumpMs = 0;
    history_.jumpEndMs = 0;
    history_.jumpAttemptsLeft = 0;
    if (history_.jumpRetryTimer)
        history_.jumpRetryTimer->stop();
}

int32_t ChartCanvasV3::displayZoneOffsetSec(int64_t unixSec) const
{
    return displayZoneOffsetAt(unixSec);
}

bool ChartCanvasV3::timeToX(int64_t ms, const ChartViewport& viewport, float& x) const
{
    const ChartV2Result* bars = chartBarsOf(workspace().get());
    if (!bars)
        return false;
    const int64_t count = int64_t(bars->bar_count);
    // A bar cut by either edge still counts as visible.
    const double left = std::max(0.0, viewport.firstBar);
    const int64_t first = std::min<int64_t>(int64_t(std::floor(left)), count);
    const int64_t end = std::min<int64_t>(count, int64_t(std::ceil(left + double(std::max<int64_t>(time_.view().barCount, 1)))));
    if (first >= end)
        return false;
    const ChartV2Bar* begin = bars->bars + first;
    const ChartV2Bar* stop = bars->bars + end;
    if (ms < barMs(*begin) || ms > barMs(*(stop - 1)))
        return false;
    const ChartV2Bar* at = std::lower_bound(
        begin, stop, ms, [](const ChartV2Bar& bar, int64_t value) { return barMs(bar) < value; });
    // Halfway between two bars goes to the earlier one.
    if (at != begin && ms - barMs(*(at - 1)) <= barMs(*at) - ms)
        --at;
    const double index = double(at - bars->bars);
    x = float((index - viewport.firstBar + 0.5) * viewport.barWidth + viewport.left);
    return true;
}

} // namespace veltrane
