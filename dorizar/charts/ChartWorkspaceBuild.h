// The chart's builds on the pool: the workspace of bars built from the stored history and
// the studies computed over it, each with the token of the build in flight and what the
// result was asked for, so a late or superseded result is recognised.
#pragma once

#include "studies/Study.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <vector>

namespace veltrane {

class ChartV2Workspace;
class WorkspaceBuildService;
struct ChartComputedSnapshot;

struct ChartWorkspaceBuild {
    // The service builds are submitted to; null: the process-wide one.
    WorkspaceBuildService* service = nullptr;
    std::shared_ptr<ChartV2Workspace> workspace;
    QByteArray bytes;
    QByteArray pendingBytes;
    qulonglong token = 0;
    bool rebuildAgain = false;
    uint64_t generation = 0;
    // A result that came while a drag ran, installed once it ends.
    std::shared_ptr<ChartComputedSnapshot> parkedSnapshot;
    uint64_t tailHashAtSubmit = 0;
    uint64_t studyKeyAtSubmit = 0;
    int buildsSubmitted = 0;
    bool loading = false;
    int64_t loadingSinceMs = 0;
};

struct ChartStudyBuild {
    // Bumped whenever the studies change; the outputs are stale while they lag it.
    uint64_t generation = 0;
    qulonglong token = 0;
    uint64_t outputsGeneration = 0;
    bool tailPending = false;
    uint64_t resultsVersion = 0;
    uint64_t generationAtSubmit = 0;
    uint64_t keyAtSubmit = 0;
    uint64_t syncComputeCount = 0;
    std::vector<studies::Bar> bars;
};

} // namespace veltrane
