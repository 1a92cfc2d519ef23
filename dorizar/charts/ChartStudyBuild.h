// Whether the chart's study outputs are current: a generation bumped whenever the studies
// change, the generation the outputs were computed for (never ahead of it), the
// studies-only build in flight and a version bumped with every new result. The outputs
// are stale while they lag the generation; only the result of the build in flight, over
// the workspace and layout it was submitted for, is taken.
#pragma once

#include "studies/Study.h"
#include "studies/StudyEngine.h"
#include "veltrane/chart_v2.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <vector>

namespace veltrane {

class ChartStudyList;
class WorkspaceBuildService;
struct ChartIdentity;

class ChartStudyBuild {
public:
    uint64_t generation() const { return generation_; }
    uint64_t outputsGeneration() const { return outputsGeneration_; }
    uint64_t resultsVersion() const { return resultsVersion_; }
    uint64_t syncComputeCount() const { return syncComputeCount_; }
    qulonglong token() const { return token_; }

    // The studies changed: the outputs are stale.
    void invalidate() { ++generation_; }
    // Nothing to compute (no studies): the outputs count as current.
    void outputsCurrent() { outputsGeneration_ = generation_; }
    // A workspace build computed the studies with its bars; the forming bar is folded in
    // on the next frame.
    void computedWithWorkspace();
    // New outputs went into the list.
    void resultsInstalled() { ++resultsVersion_; }

    // -- the studies-only build --
    // What it computes over, copied at the submit: the job touches nothing of the chart.
    struct Request {
        QString symbol;
        std::vector<studies::StudySpec> specs;
        std::vector<studies::Bar> bars;
        double tickSize = 0;
        bool historyOnly = false;
        int rollHour = 0;
        int32_t barSeconds = 0;
    };
    // Submits the studies of `request` over this workspace and layout; its result is a
    // ChartComputedSnapshot of the studies alone.
    void submit(WorkspaceBuildService& service, Request request, uint64_t workspaceGeneration, uint64_t layoutKey);
    void submitted(qulonglong token, uint64_t workspaceGeneration, uint64_t layoutKey);
    // No build in flight: its result, when it comes, is not taken.
    void forgetInFlight() { token_ = 0; }
    // True when the token is the build in flight, which then ends.
    bool takeToken(qulonglong token);
    // Whether a result submitted over this workspace and layout still fits them.
    bool fitsWorkspace(uint64_t workspaceGeneration) const { return workspaceGeneration == generationAtSubmit_; }
    bool fitsLayout(uint64_t layoutKey) const { return layoutKey == keyAtSubmit_; }
    // The taken result's outputs went into the list: current, with the tail to fold in.
    void installedResult();
    // A studies-only build's result arrived. Installed into `list` when it is the build in
    // flight over this workspace and layout; Resubmit when the layout or candle prices
    // changed since with no build of their own; Dropped otherwise (another build, no
    // result, no list or a new workspace since).
    enum class Taken { Dropped, Installed, Resubmit };
    Taken take(qulonglong token, const std::shared_ptr<void>& result, ChartStudyList* list,
               uint64_t workspaceGeneration, uint64_t layoutKey);

    // What the chart's studies are computed over besides its bars, read at the call.
    struct Over {
        QString symbol;
        double tickSize = 0;
        bool live = false;
        int rollHour = 0;
        int64_t timeframeMs = 0;
        bool plainPrices = false;
    };
    // What the studies of the chart `identity` names are computed over.
    static Over overOf(const ChartIdentity& identity, bool live, bool plainPrices);
    // Submits the studies of `list` over `bars`; nothing while the service runs its builds
    // inline or without bars. Without studies the outputs count as current at once.
    void submitFor(WorkspaceBuildService& service, const ChartStudyList* list, const ChartV2Result* bars,
                   const Over& over, uint64_t workspaceGeneration, uint64_t layoutKey);

    // -- computing on the GUI thread, as the last resort while a frame is prepared --
    // Every study of the list over `bars` when the outputs are stale and no build is in
    // flight, else the forming bar folded in after a fresh install. True when it computed
    // every study.
    bool computeNow(ChartStudyList* list, const ChartV2Result* bars, const Over& over);
    enum class Work { None, Tail, Full };
    // Full when the outputs are stale and no build is in flight (they count as current from
    // here), Tail when only the forming bar is left to fold in.
    Work takeSyncWork();
    void tailComputed(int changed);
    void fullComputed();

private:
    uint64_t generation_ = 0;
    qulonglong token_ = 0;
    uint64_t outputsGeneration_ = 0;
    bool tailPending_ = false;
    uint64_t resultsVersion_ = 0;
    uint64_t generationAtSubmit_ = 0;
    uint64_t keyAtSubmit_ = 0;
    uint64_t syncComputeCount_ = 0;
    // The bars the GUI-thread compute reads, kept between frames.
    std::vector<studies::Bar> bars_;
};

} // namespace veltrane
