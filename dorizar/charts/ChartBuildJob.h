// The chart's off-thread build: the request a chart captures, the job that turns it into
// a workspace with its study outputs, and the bar helpers the chart shares with the job.
#pragma once

#include "engine/ChartV2Workspace.h"
#include "studies/StudyEngine.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veltrane {

class ChartStudyList;

// A study that keeps computed state in its own members for the renderer, as a build job
// computed it.
struct ComputedMemberStudy {
    int64_t id = 0;
    std::unique_ptr<studies::Study> study;
    std::string graphReason; // what the graph and higher-timeframe checks found before it computed
};

// What `WorkspaceBuildService` hands back for a chart build. A studies-only build leaves
// the workspace empty.
struct ChartComputedSnapshot {
    std::shared_ptr<ChartV2Workspace> workspace;
    std::vector<studies::StudyResult> studyResults; // one per requested study the registry knows, in request order
    // The job's objects of the studies with member state: installed in place of the chart's own.
    std::vector<ComputedMemberStudy> memberStudies;
};

// Captured by value at submit; the job touches nothing of the chart.
struct ChartBuildRequest {
    QString symbol;
    QByteArray history;
    double tickSize = 0;
    std::vector<studies::StudySpec> studySpecs;
    int64_t timeframeMs = 0; // 0 when the timeframe has no fixed length
    int64_t submittedAtMs = 0;
    bool useSecondaryPrices = false; // candle styles 1 and 2 draw the plain prices
    int sessionRollHourUtc = 0;
    // What the chart's own rule for a live chart reads besides the bars and the clock.
    bool replayMode = false;
    bool calendarBars = false; // daily or weekly bars
};

// A workspace bar as 13 slots: time, Heikin-Ashi open, high, low, close, then the plain
// close, open, high and low, volume, buy volume, sell volume and the flag byte.
inline constexpr int kChartBarSlots = 13;
namespace chart_slot {
enum : int {
    kTime = 0,
    kOpen = 1,
    kHigh = 2,
    kLow = 3,
    kClose = 4,
    kSecondaryClose = 5,
    kSecondaryOpen = 6,
    kSecondaryHigh = 7,
    kSecondaryLow = 8,
    kVolume = 9,
    kBuyVolume = 10,
    kSellVolume = 11,
    kFlag = 12,
};
} // namespace chart_slot

// The plain price where the bar has one, else the Heikin-Ashi price.
inline double secondaryOr(const double* bar, int secondary, int primary)
{
    return bar[secondary] > 0 ? bar[secondary] : bar[primary];
}
// The close a bar traded at: the plain close where the bar has one.
inline double tradedCloseOf(const std::array<double, kChartBarSlots>& bar)
{
    return secondaryOr(bar.data(), chart_slot::kSecondaryClose, chart_slot::kClose);
}
std::array<double, kChartBarSlots> chartBarSlots(const ChartV2Bar& bar);

// With useSecondaryPrices the plain open, high, low and close replace the primary ones
// where they are above 0.
studies::Bar toStudyBar(const double* slots13, bool useSecondaryPrices);

// Every bar of the result, oldest first; `out` keeps its capacity. Empty without a result.
void fillStudyBars(const ChartV2Result* result, bool useSecondaryPrices, std::vector<studies::Bar>& out);

// The workspace's result when it holds at least one bar, else null.
inline const ChartV2Result* chartBarsOf(const ChartV2Workspace* workspace)
{
    const ChartV2Result* result = workspace ? workspace->result() : nullptr;
    return result && result->bar_count > 0 ? result : nullptr;
}

// A raw bar time of 1 to 999,999,999,999 is seconds; other values are milliseconds already.
int64_t barTimeMs(double rawTime);

// Slack either side of the forming bar's window before a chart stops counting as live.
inline constexpr int64_t kChartLiveSlackMs = 90000;

// Whether the newest bar lies outside the forming bar's window (kChartLiveSlackMs each way).
// Never with a timeframe of no fixed length; always without bars.
bool isHistoryOnly(uint64_t barCount, double lastBarRawTime, int64_t timeframeMs, int64_t nowMs);

// The length of the newest bar starting at lastBarMs: a daily or weekly bar keeps its length
// in exchange local time across a daylight-saving change.
int64_t liveBarSpanMs(int64_t lastBarMs, int64_t timeframeMs, bool calendarBars);

// The chart's rule for counting as live: in replay whenever it has bars; always with a
// timeframe of no fixed length; else while nowMs is inside the newest bar's span widened
// by kChartLiveSlackMs each way.
bool chartBarsLive(uint64_t barCount, double lastBarRawTime, int64_t timeframeMs, bool calendarBars, bool replay,
                   int64_t nowMs);

// Computes a chart's studies into `into` as the chart shows them: every study over
// `context`; the studies with member state over the same bars with membersLastBarClosed
// for their last bar, computed a second time only where that differs from the context.
void computeChartStudies(const std::vector<studies::StudySpec>& specs, const studies::StudyContext& context,
                         bool membersLastBarClosed, ChartComputedSnapshot& into);

// Takes a build's results into the list by id, and each computed member study in place of
// the entry's object where the entry still has that type and input signature (the entry's
// old object leaves with the snapshot). False when the snapshot holds no results.
bool installComputedStudies(ChartStudyList& list, ChartComputedSnapshot& snapshot);

// Throws like ChartV2Workspace::computeFromJson; the service turns that into a null result.
std::shared_ptr<ChartComputedSnapshot> runChartBuildJob(const ChartBuildRequest& request);

// Hash of the closed bars just before the last one and of the first bar's time: equal
// hashes mean a new workspace brought no new closed bars. 0 without a result.
uint64_t dataTailHash(const ChartV2Result* result, bool useSecondaryPrices);

} // namespace veltrane
