#include "charts/ChartStudyBuild.h"

namespace veltrane {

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
