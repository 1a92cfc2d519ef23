#include "charts/ChartBuildJob.h"

#include "studies/ThreadStudyNote.h"
#include "marketdata/SnapshotStore.h"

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
    return (hash ^ static_cast<uint64_t>(value)) * kTailPrime;
}

} // namespace

std::array<double, kChartBarSlots> chartBarSlots(const ChartV2Bar& bar)
{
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
    bar.open = useSecondaryPrices ? secondaryOr(values, kSecondaryOpen, kOpen) : values[kOpen];
    bar.high = useSecondaryPrices ? secondaryOr(values, kSecondaryHigh, kHigh) : values[kHigh];
    bar.low = useSecondaryPrices ? secondaryOr(values, kSecondaryLow, kLow) : values[kLow];
    bar.close = useSecondaryPrices ? secondaryOr(values, kSecondaryClose, kClose) : values[kClose];
    bar.altClose = values[kSecondaryClose];
    bar.volume = values[kVolume];
    bar.buyVolume = values[kBuyVolume];
    bar.sellVolume = values[kSellVolume];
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
    if (timeframeMs <= 0)
        return false;
    if (barCount == 0)
        return true;
    const int64_t lastBarMs = barTimeMs(lastBarRawTime);
    // Written as subtractions from the wall clock, so a saturated bar time cannot overflow.
    return nowMs - timeframeMs - kChartLiveSlackMs >= lastBarMs || nowMs + kChartLiveSlackMs < lastBarMs;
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
    const StudyNoteScope note(request.symbol);
    snapshot->studyResults = studies::computeStudyOutputs(request.studySpecs, context);
    return snapshot;
}

uint64_t dataTailHash(const ChartV2Result* result, bool useSecondaryPrices)
{
    if (result == nullptr)
        return 0;
    const uint64_t n = result->bars == nullptr ? 0 : result->bar_count;
    uint64_t hash = (n ^ kTailSeed) * kTailPrime;
    const uint64_t first = n > kTailBars + 1 ? n - kTailBars - 1 : 0;
    for (uint64_t i = first; i + 1 < n; ++i) {
        const ChartV2Bar& bar = result->bars[i];
        hash = fold(hash, bar.time);
        hash = fold(hash, roundedHundredths(useSecondaryPrices ? bar.close : bar.ha_close));
        hash = fold(hash, roundedHundredths(useSecondaryPrices ? bar.high : bar.ha_high));
        hash = fold(hash, roundedHundredths(useSecondaryPrices ? bar.low : bar.ha_low));
    }
    if (n >= 1)
        hash = fold(hash, result->bars[0].time);
    return hash;
}

} // namespace veltrane
