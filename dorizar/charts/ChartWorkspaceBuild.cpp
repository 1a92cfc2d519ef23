/*
 * Turns stored history bytes into installed chart bars through builds run by a service.
 * prepareRebuild decides whether a build is needed, submit hands over the job and keeps its token
 * and bytes, takeResult accepts a delivery for that token alone, and install swaps the new bars
 * in. The bar queries read whatever workspace is installed and fall back to zero values without
 * one.
 */
#include "charts/ChartWorkspaceBuild.h"

#include "marketdata/WorkspaceBuildService.h"

#include <utility>

namespace veltrane {

const ChartV2Result* ChartWorkspaceBuild::result() const
{
    return workspace_ ? workspace_->result() : nullptr;
}

int64_t ChartWorkspaceBuild::loadedBars() const
{
    const ChartV2Result* bars = result();
    return bars != nullptr ? int64_t(bars->bar_count) : 0;
}

std::array<double, kChartBarSlots> ChartWorkspaceBuild::barAt(int64_t index) const
{
    if (index < 0 || index >= loadedBars())
        return {};
    return chartBarSlots(result()->bars[index]);
}

uint64_t ChartWorkspaceBuild::tailHash(bool plainPrices) const
{
    return dataTailHash(result(), plainPrices);
}

int64_t ChartWorkspaceBuild::lastBarSpanMs(int64_t timeframeMs, bool calendarBars, int64_t& lastBarMs) const
{
    const ChartV2Result* bars = result();
    // Without bars lastBarMs stays as the caller set it, so the returned 0 has to be checked
    // before it is used.
    if (bars == nullptr || bars->bar_count == 0)
        return 0;
    lastBarMs = barTimeMs(double(bars->bars[bars->bar_count - 1].time));
    return liveBarSpanMs(lastBarMs, timeframeMs, calendarBars);
}

int64_t ChartWorkspaceBuild::currentBarEndMs(int64_t timeframeMs, bool calendarBars) const
{
    if (timeframeMs <= 0)
        return 0;
    int64_t lastBarMs = 0;
    const int64_t barMs = lastBarSpanMs(timeframeMs, calendarBars, lastBarMs);
    // A last bar opening at 600000 with a span of 60000 ends at 660000.
    return barMs == 0 ? 0 : lastBarMs + barMs;
}

bool ChartWorkspaceBuild::barsLive(int64_t timeframeMs, bool calendarBars, bool replay, int64_t nowMs) const
{
    const ChartV2Result* bars = result();
    const uint64_t n = bars != nullptr ? bars->bar_count : 0;
    // n is unsigned, so n > 0 is tested before n - 1 could wrap around.
    const double lastRaw = n > 0 && bars->bars != nullptr ? double(bars->bars[n - 1].time) : 0.0;
    return chartBarsLive(n, lastRaw, timeframeMs, calendarBars, replay, nowMs);
}

bool ChartWorkspaceBuild::holds(const QByteArray& history, double tickSize) const
{
    const ChartV2Result* bars = result();
    // Empty history never counts as held, otherwise it would match the cleared bytes_ after a
    // drop.
    return bars != nullptr && !history.isEmpty() && history == bytes_ && bars->tick_size == tickSize;
}

void ChartWorkspaceBuild::drop()
{
    workspace_.reset();
    ++generation_;
    bytes_.clear();
}

ChartWorkspaceBuild::Rebuild ChartWorkspaceBuild::prepareRebuild(const QByteArray& history, double tickSize,
                                                                 bool force)
{
    if (holds(history, tickSize)) {
        forgetInFlight();
        return {};
    }
    Rebuild step;
    // An unforced rebuild with new bytes leaves the old bars installed until the finished build
    // replaces them.
    if (force || history.isEmpty()) {
        drop();
        step.dropped = true;
    }
    if (history.isEmpty()) {
        forgetInFlight();
        return step;
    }
    step.submit = true;
    return step;
}

bool ChartWorkspaceBuild::install(const ChartComputedSnapshot& snapshot)
{
    if (!snapshot.workspace || snapshot.workspace->result() == nullptr)
        return false;
    workspace_ = snapshot.workspace;
    ++generation_;
    return true;
}

WorkspaceBuildService& ChartWorkspaceBuild::service() const
{
    return service_ != nullptr ? *service_ : WorkspaceBuildService::instance();
}

void ChartWorkspaceBuild::deliverTo(QObject* context, Delivery deliver)
{
    context_ = context;
    deliver_ = std::move(deliver);
    QObject::connect(&WorkspaceBuildService::instance(), &WorkspaceBuildService::built, context_, deliver_);
    // Run again because a service set before this call could not be connected without a context.
    setServiceForTests(service_);
}

void ChartWorkspaceBuild::setServiceForTests(WorkspaceBuildService* service)
{
    // deliverTo already connects the process-wide service; keeping it here as well would deliver
    // its results twice.
    if (service == &WorkspaceBuildService::instance())
        service = nullptr;
    QObject::disconnect(ownDelivery_);
    service_ = service;
    if (service_ != nullptr && context_ != nullptr)
        ownDelivery_ = QObject::connect(service_, &WorkspaceBuildService::built, context_, deliver_);
}

bool ChartWorkspaceBuild::deferWhileInFlight(bool force)
{
    // A forced rebuild goes ahead: its submit replaces token_, so the older result is then
    // refused.
    if (token_ == 0 || force)
        return false;
    rebuildAgain_ = true;
    return true;
}

bool ChartWorkspaceBuild::takePendingRebuild()
{
    return std::exchange(rebuildAgain_, false);
}

void ChartWorkspaceBuild::submit(ChartBuildRequest request, uint64_t tailHash, uint64_t studyKey)
{
    tailHashAtSubmit_ = tailHash;
    studyKeyAtSubmit_ = studyKey;
    // Copied before the request is moved into the job below, which takes its history along.
    pendingBytes_ = request.history;
    token_ = service().submit(
        [request = std::move(request)]() -> std::shared_ptr<void> { return runChartBuildJob(request); });
    ++buildsSubmitted_;
}

std::shared_ptr<ChartComputedSnapshot> ChartWorkspaceBuild::takeResult(qulonglong token,
                                                                       const std::shared_ptr<void>& result)
{
    // Zero stands for no build in flight, so it is refused even when token_ is zero too.
    if (token == 0 || token != token_)
        return nullptr;
    token_ = 0;
    // Taken before any install: a jump retried inside one may already submit the next build.
    const QByteArray built = std::exchange(pendingBytes_, {});
    // The job's type was erased to void; the token match above ties this result to the job
    // submitted here.
    auto snapshot = std::static_pointer_cast<ChartComputedSnapshot>(result);
    if (!snapshot || !snapshot->workspace || snapshot->workspace->result() == nullptr)
        return nullptr;
    // Reached only with usable bars, so after a failed build the same history does not pass for
    // held and can be built again.
    bytes_ = built;
    return snapshot;
}

void ChartWorkspaceBuild::forgetPendingWork()
{
    // The token is left alone: a build in flight is still taken unless forgetInFlight is called as
    // well.
    parked_.reset();
    rebuildAgain_ = false;
}

void ChartWorkspaceBuild::startLoading(int64_t nowMs)
{
    loading_ = true;
    loadingSinceMs_ = nowMs;
}

} // namespace veltrane
