/*
 * Turns a captured request into a snapshot: the history becomes a workspace, its bars become study
 * bars, and the studies run over them. runChartBuildJob drives that path off the chart's thread,
 * and installComputedStudies later moves the outcome into the chart's list. Two rules decide
 * whether the last bar is closed, isHistoryOnly for the general study context and chartBarsLive
 * for studies with member state, and both are judged at the request's submit time. dataTailHash
 * lets a chart tell whether a new workspace brought new closed bars.
 */
#include "charts/ChartBuildJob.h"

#include "studies/ChartStudyList.h"
#include "studies/ThreadStudyNote.h"
#include "marketdata/SnapshotStore.h"
#include "voice/AssistantTime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr uint64_t kTailSeed = 0x14650fb0739d0383ull;
constexpr uint64_t kTailPrime = 0x100000001b3ull;
constexpr uint64_t kTailBars = 8;

// NaN reads as 0; anything beyond the 64-bit range stops at its end.
int64_t saturatingInt64(double value)
{
    // 2^63 is exact as a double while the largest int64_t is not, so the upper test uses >= and
    // the lower one <, as -2^63 itself still fits. A cast from outside the range would be
    // undefined.
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    if (std::isnan(value))
        return 0;
    if (value >= kLimit)
        return std::numeric_limits<int64_t>::max();
    if (value < -kLimit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

int64_t roundedHundredths(double price)
{
    return saturatingInt64(std::round(price * 100.0));
}

uint64_t fold(uint64_t hash, int64_t value)
{
    // Multiplying after each xor makes the result depend on the order of the values; the unsigned
    // product wraps by definition.
    return (hash ^ static_cast<uint64_t>(value)) * kTailPrime;
}

} // namespace

std::array<double, kChartBarSlots> chartBarSlots(const ChartV2Bar& bar)
{
    // The order has to match the chart_slot indexes, where the plain close comes before the plain
    // open.
    return {double(bar.time), bar.ha_open, bar.ha_high, bar.ha_low,    bar.ha_close,   bar.close,
            bar.open,         bar.high,    bar.low,     bar.volume,    bar.buy_volume, bar.sell_volume,
            double(bar.climax_tier)};
}

studies::Bar toStudyBar(const double* values, bool useSecondaryPrices)
{
    using namespace chart_slot;
    if (values == nullptr)
        return {};
    studies::Bar bar;
    bar.time = saturatingInt64(values[kTime]);
    // Each price falls back by itself: a bar with a plain close but a plain high of 0 takes only
    // its high from the Heikin-Ashi set.
    bar.open = useSecondaryPrices ? secondaryOr(values, kSecondaryOpen, kOpen) : values[kOpen];
    bar.high = useSecondaryPrices ? secondaryOr(values, kSecondaryHigh, kHigh) : values[kHigh];
    bar.low = useSecondaryPrices ? secondaryOr(values, kSecondaryLow, kLow) : values[kLow];
    bar.close = useSecondaryPrices ? secondaryOr(values, kSecondaryClose, kClose) : values[kClose];
    // Taken as stored whatever the price choice, so it is 0 for a bar without a plain close.
    bar.altClose = values[kSecondaryClose];
    bar.volume = values[kVolume];
    bar.buyVolume = values[kBuyVolume];
    bar.sellVolume = values[kSellVolume];
    // Saturates before clamping, so NaN gives 0 and 300 gives 255 with no undefined cast.
    bar.flag = static_cast<uint8_t>(std::clamp<int64_t>(saturatingInt64(values[kFlag]), 0, 255));
    return bar;
}

void fillStudyBars(const ChartV2Result* result, bool useSecondaryPrices, std::vector<studies::Bar>& out)
{
    out.clear();
    if (result == nullptr || result->bars == nullptr)
        return;
    out.reserve(result->bar_count);
    for (uint64_t i = 0; i < result->bar_count; ++i)
        out.push_back(toStudyBar(chartBarSlots(result->bars[i]).data(), useSecondaryPrices));
}

int64_t barTimeMs(double rawTime)
{
    return normalizedBarTimeMs(saturatingInt64(rawTime));
}

bool isHistoryOnly(uint64_t barCount, double lastBarRawTime, int64_t timeframeMs, int64_t nowMs)
{
    // Tested before the bar count, so a timeframe of no fixed length is not history-only even
    // without bars.
    if (timeframeMs <= 0)
        return false;
    if (barCount == 0)
        return true;
    // With one-minute bars and the last one opening at T, the chart is history-only from T +
    // 150,000 ms (60,000 + 90,000) and also while the clock is more than 90,000 ms before T.
    const int64_t lastBarMs = barTimeMs(lastBarRawTime);
    // Written as subtractions from the wall clock, so a saturated bar time cannot overflow.
    return nowMs - timeframeMs - kChartLiveSlackMs >= lastBarMs || nowMs + kChartLiveSlackMs < lastBarMs;
}

int64_t liveBarSpanMs(int64_t lastBarMs, int64_t timeframeMs, bool calendarBars)
{
    if (!calendarBars)
        return timeframeMs;
    const int64_t startSec = lastBarMs / 1000;
    // For a daily bar over the spring change the offset goes from -18000 to -14400 s, so the span
    // is 86,400,000 - 3,600,000 = 82,800,000 ms, or 23 hours. In autumn it is 25 hours.
    return timeframeMs
        + int64_t(easternUtcOffsetSec(startSec) - easternUtcOffsetSec(startSec + timeframeMs / 1000)) * 1000;
}

bool chartBarsLive(uint64_t barCount, double lastBarRawTime, int64_t timeframeMs, bool calendarBars, bool replay,
                   int64_t nowMs)
{
    // Replay comes first because its bars lie in the past, where the clock test below would call
    // them stale.
    if (replay)
        return barCount > 0;
    if (timeframeMs < 1)
        return true;
    if (barCount == 0)
        return false;
    const int64_t lastBarMs = barTimeMs(lastBarRawTime);
    const int64_t barMs = liveBarSpanMs(lastBarMs, timeframeMs, calendarBars);
    return nowMs < lastBarMs + barMs + kChartLiveSlackMs && nowMs + kChartLiveSlackMs >= lastBarMs;
}

void computeChartStudies(const std::vector<studies::StudySpec>& specs, const studies::StudyContext& context,
                         bool membersLastBarClosed, ChartComputedSnapshot& into)
{
    std::vector<std::unique_ptr<studies::Study>> computed;
    into.studyResults = studies::computeStudyOutputs(specs, context, computed);
    into.memberStudies.clear();
    // computed has one slot per requested study, null for an unknown type. Without member state
    // the results are already complete.
    if (std::none_of(computed.begin(), computed.end(), [](const auto& s) { return s && s->hasMembers(); }))
        return;

    // The graph the chart's list makes of these results: one node per requested study,
    // reading the outputs as installed; an unknown type has no study and an empty output.
    const size_t n = specs.size();
    // Nodes keep pointers into this vector and into studyResults, so neither may be resized while
    // the nodes are in use.
    std::vector<studies::StudyOutput> unknown(n);
    std::vector<size_t> resultOf(n, 0);
    std::vector<studies::StudyNode> nodes(n);
    for (size_t i = 0, r = 0; i < n; ++i) {
        nodes[i].id = specs[i].id;
        nodes[i].study = computed[i].get();
        // Results skip unknown types: for known, unknown, known, the indexes are 0, 1, 1. The
        // unknown entry's index is never read, as its node has no study.
        resultOf[i] = r;
        nodes[i].output = computed[i] ? &into.studyResults[r++].output : &unknown[i];
        if (computed[i])
            nodes[i].refs = computed[i]->sourceRefs();
    }
    studies::StudyContext members = context;
    members.lastBarClosed = membersLastBarClosed;
    const bool again = membersLastBarClosed != context.lastBarClosed;
    studies::HtfCache cache;
    for (const int64_t k : studies::planStudyOrder(nodes, members, cache)) {
        studies::StudyNode& node = nodes[size_t(k)];
        if (node.study == nullptr || !node.study->hasMembers())
            continue;
        // Copied before the recompute, so it holds what planning found rather than what computing
        // adds.
        std::string graphReason = node.blockReason;
        if (again) {
            // The node's output already points into studyResults, while the status and block
            // reason sit on the node and have to be copied back.
            studies::computeStudyNode(node, nodes, members, cache);
            studies::StudyResult& result = into.studyResults[resultOf[size_t(k)]];
            result.statusText = node.status;
            result.blockReason = node.blockReason;
        }
        // Only ownership moves. The node's raw pointer stays valid for later nodes, because the
        // object lives on in memberStudies.
        into.memberStudies.push_back({specs[size_t(k)].id, std::move(computed[size_t(k)]), std::move(graphReason)});
    }
}

bool installComputedStudies(ChartStudyList& list, ChartComputedSnapshot& snapshot)
{
    if (snapshot.studyResults.empty())
        return false;
    list.installResults(snapshot.studyResults);
    for (ComputedMemberStudy& member : snapshot.memberStudies) {
        // The list can have changed since the request was submitted. An entry that is gone, has
        // another type or has new inputs is passed over, so a study computed for old inputs never
        // replaces the current one.
        ChartStudyList::Entry* entry = list.entry(quint64(member.id));
        if (entry == nullptr || !entry->study || !member.study || entry->study->typeId() != member.study->typeId()
            || inputSignature(*member.study) != entry->signature)
            continue;
        std::swap(entry->study, member.study);
        entry->graphReason = member.graphReason;
    }
    return true;
}

std::shared_ptr<ChartComputedSnapshot> runChartBuildJob(const ChartBuildRequest& request)
{
    auto snapshot = std::make_shared<ChartComputedSnapshot>();
    snapshot->workspace = std::make_shared<ChartV2Workspace>(
        ChartV2Workspace::computeFromJson(request.symbol, request.history, request.tickSize));
    const ChartV2Result* result = snapshot->workspace->result();
    if (result == nullptr || request.studySpecs.empty())
        return snapshot;

    std::vector<studies::Bar> bars;
    fillStudyBars(result, request.useSecondaryPrices, bars);
    // The 0 for an empty series is not used as a time: both live rules settle the case of no bars
    // before they read it.
    const double lastTime = bars.empty() ? 0.0 : double(bars.back().time);
    const studies::StudyContext context{
        .bars = bars.data(),
        .count = bars.size(),
        .tickSize = request.tickSize,
        .lastBarClosed = isHistoryOnly(bars.size(), lastTime, request.timeframeMs, request.submittedAtMs),
        .sessionHour = request.sessionRollHourUtc,
        .barSeconds = static_cast<int32_t>(std::clamp<int64_t>(request.timeframeMs / 1000, 0, std::numeric_limits<int32_t>::max())),
        .derived = nullptr,
    };
    // The chart draws the studies with member state as of its own live rule, which knows
    // replay and daylight-saving lengths.
    const bool membersClosed = !chartBarsLive(bars.size(), lastTime, request.timeframeMs, request.calendarBars,
                                              request.replayMode, request.submittedAtMs);
    // Named so that it lives until the return and spans the study computation; an unnamed
    // temporary would end on this line.
    const StudyNoteScope note(request.symbol);
    computeChartStudies(request.studySpecs, context, membersClosed, *snapshot);
    return snapshot;
}

uint64_t dataTailHash(const ChartV2Result* result, bool useSecondaryPrices)
{
    if (result == nullptr)
        return 0;
    const uint64_t n = result->bars == nullptr ? 0 : result->bar_count;
    uint64_t hash = (n ^ kTailSeed) * kTailPrime;
    // With 20 bars the loop takes bars 11 to 18, eight closed ones; with 5 it takes 0 to 3. The
    // last bar is left out, so its moving prices do not change the hash.
    const uint64_t first = n > kTailBars + 1 ? n - kTailBars - 1 : 0;
    for (uint64_t i = first; i + 1 < n; ++i) {
        const ChartV2Bar& bar = result->bars[i];
        hash = fold(hash, bar.time);
        hash = fold(hash, roundedHundredths(useSecondaryPrices ? bar.close : bar.ha_close));
        hash = fold(hash, roundedHundredths(useSecondaryPrices ? bar.high : bar.ha_high));
        hash = fold(hash, roundedHundredths(useSecondaryPrices ? bar.low : bar.ha_low));
    }
    // Lets a series that starts elsewhere hash differently even when its count and tail agree.
    if (n >= 1)
        hash = fold(hash, result->bars[0].time);
    return hash;
}

} // namespace veltrane
