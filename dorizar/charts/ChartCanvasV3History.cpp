// The chart's timeframe, its history requests and their answers, paging in older bars,
// the jump to a date and the mapping of a time to x.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartBarTimes.h"
#include "charts/ChartBuildJob.h"
#include "charts/ChartNavigationDrags.h"
#include "marketdata/TimeframeBus.h"
#include "marketdata/TimeframeIds.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kJumpAttempts = 8;
constexpr int64_t kJumpWindowMs = 86'399'999;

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
    ChartNavigationDrags(gesture_, time_, price_).abandon(drawingGesture_);
    tradingLines_.dropLostDrags();
    unsetCursor();
    // A result parked during a drag belongs to the old symbol or timeframe.
    build_.forgetPendingWork();
    identity_.timeframe = next;
    identity_.refreshDerived();
    frame_.resetView(time_, price_);
    live_.clearBar();
    build_.startLoading(clocks_.wallMs());
    history_.resetPaging();
    if (compare_.isActive()) {
        // The compare series of the old timeframe is gone; a build in flight is dropped.
        compare_.clear();
        emit historyRequested(compare_.symbol(), identity_.timeframe);
    }
    rebuildWorkspace(true);
    invalidateStudies();
    emit historyRequested(identity_.symbol, identity_.timeframe);
    emit timeframeChanged(identity_.timeframe);
}

void ChartCanvasV3::noteOlderHistoryResult(int added)
{
    if (added > 0) {
        // The bars come through the store; the request ends once they are seen.
        markFrameDirty();
        update();
        return;
    }
    history_.noteOlderResult(added, clocks_.wallMs());
    if (history_.hasJump())
        jumpToTime();
    markFrameDirty();
    update();
}

void ChartCanvasV3::jumpToDate(const QDate& date)
{
    if (!date.isValid())
        return;
    const int64_t start = ChartHistoryPaging::displayMidnightSec(date);
    if (start <= 0) {
        // No series reaches back before the epoch; say so rather than ignore the request.
        emit jumpToDateFailed(jumpPastText());
        return;
    }
    history_.startJump(start * 1000, start * 1000 + kJumpWindowMs, kJumpAttempts);
    jumpToTime();
}

void ChartCanvasV3::jumpToTime()
{
    if (!history_.hasJump())
        return;
    // Run on every install, so the page a jump asked for ends its wait here.
    history_.settle(firstBarTimeMs());
    const ChartV2Result* bars = chartBarsOf(build_.workspace().get());
    const int64_t lastMs = bars ? barMs(bars->bars[bars->bar_count - 1]) : 0;
    if (zoomToTimeRange(history_.jumpMs(), history_.jumpShowEndMs(lastMs))) {
        history_.endJump();
        history_.noteOldestLoaded(firstBarTimeMs());
        markFrameDirty();
        update();
        return;
    }
    using Step = ChartHistoryPaging::JumpStep;
    switch (history_.nextJumpStep(firstBarTimeMs(), lastMs, timeframeSeconds(identity_.timeframe), clocks_.wallMs())) {
    case Step::FailNewer:
        emit jumpToDateFailed(jumpNewerText());
        return;
    case Step::FailPast:
        emit jumpToDateFailed(jumpPastText());
        return;
    case Step::Wait:
        return;
    case Step::RetryLater:
        history_.scheduleJumpRetry(clocks_.wallMs(), [this] { jumpToTime(); });
        return;
    case Step::RequestOlder:
        emit olderHistoryRequested(identity_.symbol, identity_.timeframe, history_.lastOlderSec());
        return;
    }
}

bool ChartCanvasV3::timeToX(int64_t ms, const ChartViewport& viewport, float& x) const
{
    return ChartBarTimes(chartBarsOf(build_.workspace().get())).timeToX(ms, viewport, time_.view().barCount, x);
}

} // namespace veltrane
