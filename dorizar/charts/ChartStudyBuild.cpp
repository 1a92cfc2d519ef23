/*
 * Computes the chart's studies either as a job on the build service or at once on the caller's
 * thread, and tracks which generation of the data the outputs belong to. submitFor copies the
 * inputs into a job and notes its token; take accepts the result only if token, workspace and
 * layout still match. computeNow does what is left: a full run when the outputs lag and no job is
 * awaited, otherwise at most the tail. A token of 0 means that no job is awaited.
 */
#include "charts/ChartStudyBuild.h"

#include "charts/ChartBuildJob.h"
#include "charts/ChartIdentity.h"
#include "charts/SessionTemplates.h"
#include "marketdata/WorkspaceBuildService.h"
#include "studies/ThreadStudyNote.h"

#include "studies/ChartStudyList.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

namespace veltrane {

ChartStudyBuild::Over ChartStudyBuild::overOf(const ChartIdentity& identity, bool live, bool plainPrices)
{
    return {identity.symbol,
            identity.tickSize,
            live,
            identity.sessionTemplate != nullptr ? identity.sessionTemplate->rollHour : 0,
            identity.timeframeMs,
            plainPrices};
}

namespace {

int32_t studyBuildBarSeconds(int64_t timeframeMs)
{
    // Clamped before the narrowing cast, so a huge timeframe cannot wrap to a negative number;
    // 60000 ms gives 60 and anything under a second gives 0.
    return static_cast<int32_t>(std::clamp<int64_t>(timeframeMs / 1000, 0, std::numeric_limits<int32_t>::max()));
}

} // namespace

void ChartStudyBuild::submit(WorkspaceBuildService& service, Request request, uint64_t workspaceGeneration,
                             uint64_t layoutKey)
{
    // The job owns its request and touches no member, so it can run while the chart changes. The
    // context points into the request's bars, which live as long as the closure.
    const qulonglong token = service.submit([request = std::move(request)]() -> std::shared_ptr<void> {
        const StudyNoteScope note(request.symbol);
        const studies::StudyContext context{
            .bars = request.bars.data(),
            .count = request.bars.size(),
            .tickSize = request.tickSize,
            .lastBarClosed = request.historyOnly,
            .sessionHour = request.rollHour,
            .barSeconds = request.barSeconds,
            .derived = nullptr,
        };
        auto snapshot = std::make_shared<ChartComputedSnapshot>();
        computeChartStudies(request.specs, context, request.historyOnly, *snapshot);
        return snapshot;
    });
    // A newer submission overwrites the token, so the result of an earlier job is dropped when it
    // arrives.
    submitted(token, workspaceGeneration, layoutKey);
}

void ChartStudyBuild::submitFor(WorkspaceBuildService& service, const ChartStudyList* list, const ChartV2Result* bars,
                                const Over& over, uint64_t workspaceGeneration, uint64_t layoutKey)
{
    if (list == nullptr || list->entries().empty()) {
        outputsCurrent();
        return;
    }
    // No token is noted here, which leaves the full run to computeNow.
    if (service.runsInline() || bars == nullptr)
        return;
    Request request;
    request.symbol = over.symbol;
    request.specs = list->specs();
    fillStudyBars(bars, over.plainPrices, request.bars);
    request.tickSize = over.tickSize;
    request.historyOnly = !over.live;
    request.rollHour = over.rollHour;
    request.barSeconds = studyBuildBarSeconds(over.timeframeMs);
    submit(service, std::move(request), workspaceGeneration, layoutKey);
}

bool ChartStudyBuild::computeNow(ChartStudyList* list, const ChartV2Result* bars, const Over& over)
{
    if (list == nullptr || list->entries().empty())
        return false;
    // Taking the work also clears its flags, so the check for an empty list has to come first or
    // the pending work would be lost.
    const Work work = takeSyncWork();
    if (work == Work::None)
        return false;
    fillStudyBars(bars, over.plainPrices, bars_);
    const studies::StudyContext context{
        .bars = bars_.data(),
        .count = bars_.size(),
        .tickSize = over.tickSize,
        .lastBarClosed = !over.live,
        .sessionHour = over.rollHour,
        .barSeconds = studyBuildBarSeconds(over.timeframeMs),
        .derived = nullptr,
    };
    if (work == Work::Tail) {
        tailComputed(list->computeTail(context));
        // Only a full run reports true; a changed tail shows in the results version instead.
        return false;
    }
    const StudyNoteScope note(over.symbol);
    list->computeAll(context);
    fullComputed();
    return true;
}

void ChartStudyBuild::computedWithWorkspace()
{
    outputsGeneration_ = generation_;
    tailPending_ = true;
}

void ChartStudyBuild::submitted(qulonglong token, uint64_t workspaceGeneration, uint64_t layoutKey)
{
    generationAtSubmit_ = workspaceGeneration;
    keyAtSubmit_ = layoutKey;
    token_ = token;
}

bool ChartStudyBuild::takeToken(qulonglong token)
{
    if (token == 0 || token != token_)
        return false;
    token_ = 0;
    return true;
}

void ChartStudyBuild::installedResult()
{
    outputsGeneration_ = generation_;
    ++resultsVersion_;
    // The job worked on bars copied at submission, so the tail is computed once more over the
    // current ones.
    tailPending_ = true;
}

ChartStudyBuild::Taken ChartStudyBuild::take(qulonglong token, const std::shared_ptr<void>& result,
                                              ChartStudyList* list, uint64_t workspaceGeneration, uint64_t layoutKey)
{
    // The token is taken first, so even a dropped result ends the wait and lets computeNow do a
    // full run. A token that does not match leaves the awaited job alone.
    if (!takeToken(token) || !result || list == nullptr || !fitsWorkspace(workspaceGeneration))
        return Taken::Dropped;
    if (!fitsLayout(layoutKey))
        return Taken::Resubmit;
    // The pointer carries no type and the cast checks nothing, so only results made by submit may
    // be passed in.
    installComputedStudies(*list, *std::static_pointer_cast<ChartComputedSnapshot>(result));
    installedResult();
    return Taken::Installed;
}

ChartStudyBuild::Work ChartStudyBuild::takeSyncWork()
{
    // While a job is awaited no full run starts: with generation 5 and outputs at 4, token 7
    // allows only the tail, and token 0 gives a full run.
    const bool full = generation_ != outputsGeneration_ && token_ == 0;
    if (!full && !tailPending_)
        return Work::None;
    if (full)
        outputsGeneration_ = generation_;
    // A full run covers the tail too, so the flag is cleared in both cases.
    tailPending_ = false;
    return full ? Work::Full : Work::Tail;
}

void ChartStudyBuild::tailComputed(int changed)
{
    if (changed > 0)
        ++resultsVersion_;
}

void ChartStudyBuild::fullComputed()
{
    ++syncComputeCount_;
    ++resultsVersion_;
}

} // namespace veltrane
