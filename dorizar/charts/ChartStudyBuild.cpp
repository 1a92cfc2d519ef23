#include "charts/ChartStudyBuild.h"

#include "charts/ChartBuildJob.h"
#include "marketdata/WorkspaceBuildService.h"
#include "studies/ThreadStudyNote.h"

#include <memory>
#include <utility>

namespace veltrane {

void ChartStudyBuild::submit(WorkspaceBuildService& service, Request request, uint64_t workspaceGeneration,
                             uint64_t layoutKey)
{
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
    submitted(token, workspaceGeneration, layoutKey);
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
    tailPending_ = true;
}

ChartStudyBuild::Taken ChartStudyBuild::take(qulonglong token, const std::shared_ptr<void>& result,
                                              ChartStudyList* list, uint64_t workspaceGeneration, uint64_t layoutKey)
{
    if (!takeToken(token) || !result || list == nullptr || !fitsWorkspace(workspaceGeneration))
        return Taken::Dropped;
    if (!fitsLayout(layoutKey))
        return Taken::Resubmit;
    installComputedStudies(*list, *std::static_pointer_cast<ChartComputedSnapshot>(result));
    installedResult();
    return Taken::Installed;
}

ChartStudyBuild::Work ChartStudyBuild::takeSyncWork()
{
    const bool full = generation_ != outputsGeneration_ && token_ == 0;
    if (!full && !tailPending_)
        return Work::None;
    if (full)
        outputsGeneration_ = generation_;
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
