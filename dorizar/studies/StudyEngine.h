// Runs one chart's set of studies over its bars: studies reading other studies' lines,
// higher-timeframe bar sets, dependency order, and a readable reason for whatever is blocked.
#pragma once

#include "studies/HtfSeries.h"
#include "studies/Study.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace veltrane::studies {

struct StudySpec {
    int64_t id = 0;
    std::string typeId{};
    std::vector<std::pair<std::string, InputValue>> inputs{};
    uint8_t visible = 1;   // carried for callers
    int32_t paneOrder = 0; // carried for callers
};

struct StudyResult {
    int64_t id = 0;
    StudyOutput output{};
    std::string statusText{};
    std::string blockReason{}; // empty: computed normally
};

struct StudyNode {
    int64_t id = 0;
    Study* study = nullptr;        // not owned; null when the type id was unknown
    StudyOutput* output = nullptr; // not owned
    std::string status;
    std::vector<SourceRef> refs;
    std::vector<int64_t> sourceIndex; // per ref: 0-based node index read, -1 none
    std::string blockReason;
    bool blocked = false;
    bool computed = false;
};

// Computes every requested study over the bars: one result per study whose type id the
// registry knows, in request order; unknown types are skipped.
std::vector<StudyResult> computeStudyOutputs(const std::vector<StudySpec>& specs, const StudyContext& context);
// The same, also handing back the study objects it computed, one per requested study in
// request order (null for an unknown type), for a caller that keeps their member state.
std::vector<StudyResult> computeStudyOutputs(const std::vector<StudySpec>& specs, const StudyContext& context,
                                             std::vector<std::unique_ptr<Study>>& computed);
// Resolves every node's refs to node indices; blocks bad refs, self-reads and loops.
void resolveStudyGraph(std::vector<StudyNode>& nodes);
// Resolves the graph, blocks what cannot run, and returns the node indices in compute order.
std::vector<int64_t> planStudyOrder(std::vector<StudyNode>& nodes, const StudyContext& context, HtfCache& cache);
// Computes one node (an element of `nodes`) whose sources were computed before it.
void computeStudyNode(StudyNode& node, std::vector<StudyNode>& nodes, const StudyContext& context, HtfCache& cache);

} // namespace veltrane::studies
