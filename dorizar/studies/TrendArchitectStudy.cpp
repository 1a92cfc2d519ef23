/*
 * Walks the bars once from oldest to newest and boils them down to a single TrendPanelState
 * describing the newest bar. The free helpers work out one figure for one bar, while compute
 * carries the recursive averages, rails and optimizer from bar to bar and keeps per-bar lists for
 * figures that are looked back on later. Because of that carried state the bars must be visited in
 * order, and each step may read only lists already filled for that bar. The read-out is filled
 * after the loop, and its ready flag is set last.
 */
#include "studies/TrendArchitectStudy.h"

#include "studies/TrendArchitectKernels.h"
#include "studies/TrendAutoOptimizer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrane::studies {

namespace {

// The same constants declare the inputs in inputs() and look up their values in compute(), so a
// key changed here stays matched on both sides.
constexpr char kTrendBaseLengthKey[] = "base_len";
constexpr char kTrendSpreadKey[] = "ao_spread";
constexpr char kTrendAdaptiveKey[] = "adaptive";
constexpr char kTrendAutoOptimizeKey[] = "auto_opt";

// compute() clamps to these limits again, so a stored value of 500 runs as 200. The ranges in
// inputs() are written as separate literals and have to be changed together with these.
constexpr int64_t kTrendMinBaseLength = 10;
constexpr int64_t kTrendMaxBaseLength = 200;
constexpr double kTrendMaxSpread = 95;
// Bars shorter than this many time units stretch the lengths.
constexpr double kTrendScalingInterval = 120;
// A power below 1 softens the stretch: bars 30 units apart give (120 / 30)^0.45, about 1.87, so a
// base of 40 becomes about 74.6 before lengthInFives.
constexpr double kTrendScalingPower = 0.45;

constexpr size_t kTrendRsiLength = 14;
constexpr size_t kTrendStochLength = 14;
constexpr size_t kTrendMoneyFlowLength = 14;
constexpr size_t kTrendCciLength = 20;
constexpr size_t kTrendCciRankWindow = 100;
constexpr size_t kTrendDeltaRankWindow = 50;
constexpr size_t kTrendGaussianWindow = 20;
constexpr size_t kTrendSlowEfficiencyLength = 100;
constexpr size_t kTrendHurstWindow = 50;
constexpr size_t kTrendHurstEvery = 5;
constexpr size_t kTrendEfficiencyLength = 14;
// Must stay in ascending order, because compute() fills the path sums in one walk that stops at
// the last entry. The 19 periods form 18 neighbouring pairs, the divisor written as 18.0 in the
// alignment shares.
constexpr std::array<size_t, 19> kTrendRibbonPeriods = {5, 10, 15, 20, 25, 30, 35, 40, 45, 50,
                                                   55, 60, 65, 70, 75, 80, 85, 90, 100};
constexpr size_t kTrendMediumRibbon = 3; // the period-20 average
// With 18 pairs this takes at least 13 in order, since 13 / 18 is 0.722 and 12 / 18 only 0.667.
constexpr double kTrendAlignment = 0.72;
constexpr double kTrendTrendingHurst = 0.55;
// Only handed on to the panel state; the rail lengths start from the literals 10 and 20 in
// compute().
constexpr int32_t kTrendRailReference = 10;
constexpr double kTrendFastRailMultiplier = 0.2;
constexpr double kTrendSlowRailMultiplier = 0.5;

InputSpec trendIntSpec(const char* key, const char* label, int64_t value, double min, double max)
{
    return {.key = key, .label = label, .defaultValue = {.kind = InputKind::Int, .i = value}, .min = min, .max = max,
            .step = 1};
}

InputSpec trendRealSpec(const char* key, const char* label, double value, double min, double max)
{
    return {.key = key, .label = label, .defaultValue = {.kind = InputKind::Real, .d = value}, .min = min, .max = max,
            .step = 1};
}

InputSpec trendBoolSpec(const char* key, const char* label, bool value)
{
    return {.key = key, .label = label, .defaultValue = {.kind = InputKind::Bool, .b = value}, .step = 1};
}

// The efficiency-adaptive smoothing constant.
double trendAdaptiveSmoothing(double efficiency)
{
    // Efficiency runs from 0 to 1, so the constant runs from about 0.004 to about 0.444. Squaring
    // keeps the average nearly still in choppy stretches, yet it never stops completely.
    const double s = efficiency * 0.6015 + 0.0645;
    return s * s;
}

double trendTypicalPrice(const Bar& bar)
{
    return (bar.high + bar.low + bar.close) / 3;
}

double trendWilderRsi(double avgGain, double avgLoss)
{
    // An average gain of 3 against a loss of 1 gives 100 - 100 / 4 = 75. Without losses the ratio
    // has no divisor, so the result is 100 when there were gains and a neutral 50 when nothing
    // moved.
    if (avgLoss > 0)
        return 100 - 100 / (avgGain / avgLoss + 1);
    return avgGain > 0 ? 100 : 50;
}

double trendMoneyFlowIndex(const Bar* bars, size_t k)
{
    // The first step of the loop compares with the bar 14 before k, so at least 14 earlier bars
    // are needed; until then the reading is neutral.
    if (k < kTrendMoneyFlowLength)
        return 50;
    double positive = 0;
    double negative = 0;
    for (size_t j = k + 1 - kTrendMoneyFlowLength; j <= k; ++j) {
        const double tp = trendTypicalPrice(bars[j]);
        const double previous = trendTypicalPrice(bars[j - 1]);
        // A bar whose typical price equals the one before counts for neither side.
        if (tp > previous)
            positive += tp * bars[j].volume;
        else if (tp < previous)
            negative += tp * bars[j].volume;
    }
    if (negative > 0)
        return 100 - 100 / (positive / negative + 1);
    return positive > 0 ? 100 : 50;
}

double trendCciOfCloses(const Bar* bars, size_t k)
{
    // Only closes inside the window are read, so 20 bars including k are enough, and values start
    // at k = 19.
    if (k + 1 < kTrendCciLength)
        return 0;
    double mean = 0;
    for (size_t j = k + 1 - kTrendCciLength; j <= k; ++j)
        mean += bars[j].close;
    mean /= double(kTrendCciLength);
    double deviation = 0;
    for (size_t j = k + 1 - kTrendCciLength; j <= k; ++j)
        deviation += std::abs(bars[j].close - mean);
    deviation /= double(kTrendCciLength);
    // In a flat window the mean deviation is practically zero; returning 0 avoids dividing by it.
    return deviation > 1e-10 ? (bars[k].close - mean) / (0.015 * deviation) : 0;
}

// Share (0..100) of the `window` values before index k that values[k] is at least.
double trendRankAmongPrevious(const std::vector<double>& values, size_t k, size_t window)
{
    // The window must be at least 1 and at most k, or the start index wraps below zero or the
    // share divides by zero; callers check this first. Ties count as reached: 5 against 3, 5, 8
    // and 9 gives 2 of 4, or 50, and a constant series ranks at 100.
    size_t atLeast = 0;
    for (size_t j = k - window; j < k; ++j) {
        if (values[k] >= values[j])
            ++atLeast;
    }
    return double(atLeast) * 100 / double(window);
}

// Buying and selling pressure as a share of the volume; without a buy/sell split the
// candle's shape stands in for it.
double trendDeltaStrengthOf(const Bar& bar)
{
    const double body = std::abs(bar.close - bar.open);
    const double wicks = (bar.high - std::max(bar.open, bar.close)) + (std::min(bar.open, bar.close) - bar.low);
    // The floor keeps the shares defined for a bar whose four prices are equal; both shares then
    // come out as 0.
    const double total = std::max(body + wicks, 1e-10);
    const double bodyShare = body / total;
    const double halfWick = wicks * 0.5 / total;
    double buy = bar.buyVolume;
    double sell = bar.sellVolume;
    // Written as a negated test so that a NaN volume split also takes the candle path.
    if (!(buy + sell > 0)) {
        // Each side gets half the wicks, the body goes to the side the bar closed on, and neither
        // side drops below half the volume. A rising bar with body 6, wicks 4 and volume 100 gives
        // buy 80 and sell 50, hence a strength of 30. The two sides may therefore add up to more
        // than the volume.
        buy = std::max(0.5, (bar.close >= bar.open ? bodyShare : 0) + halfWick) * bar.volume;
        sell = std::max(0.5, (bar.open > bar.close ? bodyShare : 0) + halfWick) * bar.volume;
    }
    // The absolute difference drops the direction: strong selling scores as high as strong buying.
    return bar.volume > 0 ? std::abs(buy - sell) / bar.volume * 100 : 0;
}

double trendEfficiencyRatio(const Bar* bars, size_t k)
{
    // The first bar has no path and counts as fully efficient, while the next bars return 0 until
    // 14 changes exist.
    if (k == 0)
        return 1;
    if (k < kTrendEfficiencyLength)
        return 0;
    double path = 0;
    for (size_t j = k + 1 - kTrendEfficiencyLength; j <= k; ++j)
        path += std::abs(bars[j].close - bars[j - 1].close);
    // Net move over distance travelled: closes that end 4 away after moving 10 in total give 0.4.
    // An unchanged series has no path and gives 0.
    return path > 0 ? std::abs(bars[k].close - bars[k - kTrendEfficiencyLength].close) / path : 0;
}

// Per-bar lists of one compute.
struct TrendWorkingLists {
    // Every list is sized to the bar count and zero-filled up front, so compute() writes by index
    // and never grows them.
    explicit TrendWorkingLists(size_t n)
        : closesNewestFirst(n), ohlc4(n), rsi(n), rawStoch(n), stochK(n), cci(n), composite(n), delta(n),
          deltaRank(n), medium(n), slow(n)
    {
    }
    // The one list in reverse order; the others are indexed by bar, oldest first.
    std::vector<double> closesNewestFirst;
    std::vector<double> ohlc4;
    std::vector<double> rsi;
    std::vector<double> rawStoch;
    std::vector<double> stochK;
    std::vector<double> cci;
    std::vector<double> composite;
    std::vector<double> delta;
    std::vector<double> deltaRank;
    std::vector<double> medium;
    std::vector<double> slow;
};

} // namespace

std::vector<InputSpec> TrendArchitectStudy::inputs() const
{
    return {
        trendIntSpec(kTrendBaseLengthKey, "PRISM Base Lookback", 40, 10, 200),
        trendRealSpec(kTrendSpreadKey, "Auto-Optimizer Spread %", 50, 0, 95),
        trendBoolSpec(kTrendAdaptiveKey, "PRISM Adaptive (timeframe scaling)", true),
        trendBoolSpec(kTrendAutoOptimizeKey, "Enable Auto-Optimizer", true),
    };
}

// Rebuilds everything from the first bar on each call, as the averages, rails and optimizer are
// all locals. The output is left empty because the result goes to state_ alone.
void TrendArchitectStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    out.clear();
    out.ownPane = false;
    // Reset ahead of the empty check, so a history without bars cannot leave the previous read-out
    // standing.
    state_ = TrendPanelState{};
    const size_t n = size_t(barCount(context));
    if (n == 0)
        return;
    const Bar* bars = context.bars;

    // Clamped in 64 bits before the narrowing cast, so an oversized input cannot wrap.
    const auto baseLength = int32_t(std::clamp(inputValue(kTrendBaseLengthKey).i, kTrendMinBaseLength, kTrendMaxBaseLength));
    const double spread = std::clamp(inputValue(kTrendSpreadKey).d, 0.0, kTrendMaxSpread);
    const bool adaptive = inputValue(kTrendAdaptiveKey).b;
    const bool autoOptimize = inputValue(kTrendAutoOptimizeKey).b;

    const int64_t interval = medianBarInterval(bars, n);
    // The scale is never below 1: intervals of 120 or more keep the lengths as they are, and an
    // interval of 0 is kept out of the division.
    const double scale = adaptive && interval > 0 && double(interval) < kTrendScalingInterval
        ? std::pow(kTrendScalingInterval / double(interval), kTrendScalingPower)
        : 1.0;
    const int32_t scaledBase = lengthInFives(baseLength * scale);
    const int32_t fastRailLength = lengthInFives(10 * scale);
    const int32_t slowRailLength = lengthInFives(20 * scale);

    TrendWorkingLists lists(n);
    for (size_t i = 0; i < n; ++i)
        lists.closesNewestFirst[i] = bars[n - 1 - i].close;
    // Points at bar k's close, with older closes following, so exactly k + 1 values may be read.
    // With n = 5 and k = 3 the offset is 1 and the values are the closes of bars 3, 2, 1 and 0. No
    // later bar is reachable by reading forward.
    const auto closesEndingAt = [&](size_t k) { return lists.closesNewestFirst.data() + (n - 1 - k); };

    double atrRunning = 0;
    double gainSum = 0;
    double lossSum = 0;
    double avgGain = 0;
    double avgLoss = 0;
    std::array<double, kTrendRibbonPeriods.size()> ribbon{};
    std::array<double, kTrendRibbonPeriods.size()> ribbonPaths{};
    double slowAverage = 0;
    // Starts under the trending threshold, so it adds no regime vote before the first estimate at
    // bar 50.
    double hurst = 0.5;
    double acceleration = 0;
    double momentum = 0;
    double bullAlignment = 0;
    double bearAlignment = 0;
    bool bullRegime = false;
    bool bearRegime = false;
    RailState fastRail;
    RailState slowRail;
    // Starts on the side that the read-out does not treat as bullish, and holds until both rails
    // agree on -1.
    int32_t direction = 1;
    int32_t lookback = scaledBase;
    TrendAutoOptimizer optimizer({scaledBase, spread, fastRailLength, slowRailLength, autoOptimize});

    for (size_t k = 0; k < n; ++k) {
        const Bar& bar = bars[k];
        const double atr = trendAtr14(bars, k, atrRunning);
        lists.ohlc4[k] = (bar.open + bar.high + bar.low + bar.close) / 4;

        if (k == 0) {
            lists.rsi[k] = 50;
        } else {
            const double change = bar.close - bars[k - 1].close;
            const double gain = std::max(change, 0.0);
            const double loss = std::max(-change, 0.0);
            // The first 14 changes are averaged plainly; after that each new change weighs 1/14.
            // An average gain of 1 followed by a gain of 8 becomes (13 + 8) / 14 = 1.5.
            if (k <= kTrendRsiLength) {
                gainSum += gain;
                lossSum += loss;
                avgGain = gainSum / double(k);
                avgLoss = lossSum / double(k);
            } else {
                avgGain = (double(kTrendRsiLength - 1) * avgGain + gain) / double(kTrendRsiLength);
                avgLoss = (double(kTrendRsiLength - 1) * avgLoss + loss) / double(kTrendRsiLength);
            }
            lists.rsi[k] = trendWilderRsi(avgGain, avgLoss);
        }

        lists.rawStoch[k] = 50;
        // Starting at k = 14 makes the first window cover bars 1 to 14, which leaves out the
        // placeholder RSI of bar 0.
        if (k >= kTrendStochLength) {
            const auto [low, high] = std::minmax_element(lists.rsi.begin() + std::ptrdiff_t(k + 1 - kTrendStochLength),
                                                         lists.rsi.begin() + std::ptrdiff_t(k + 1));
            // An RSI that did not move within the window has no range to divide by and keeps the
            // neutral 50.
            if (*high != *low)
                lists.rawStoch[k] = (lists.rsi[k] - *low) * 100 / (*high - *low);
        }
        lists.stochK[k] = k >= 2 ? (lists.rawStoch[k] + lists.rawStoch[k - 1] + lists.rawStoch[k - 2]) / 3
                                 : lists.rawStoch[k];

        lists.cci[k] = trendCciOfCloses(bars, k);
        // The rank looks back over as many bars as exist, up to 100; bar 0 has nothing to compare
        // with and takes the middle value.
        const double cciRank = k == 0 ? 50 : trendRankAmongPrevious(lists.cci, k, std::min(k, kTrendCciRankWindow));
        // The divisor is the sum of the three weights, so inputs between 0 and 100 keep the blend
        // in that range. Readings of 60, 50 and 80 give (54 + 40 + 96) / 2.9, about 65.5.
        lists.composite[k]
            = (trendMoneyFlowIndex(bars, k) * 0.9 + lists.stochK[k] * 0.8 + cciRank * 1.2) / 2.9000000000000004;
        const size_t momentumBars = std::min<size_t>(k + 1, 3);
        momentum = 0;
        for (size_t j = 0; j < momentumBars; ++j)
            momentum += lists.composite[k - j];
        momentum /= double(momentumBars);

        lists.delta[k] = trendDeltaStrengthOf(bar);
        lists.deltaRank[k] = k < kTrendDeltaRankWindow ? 0 : trendRankAmongPrevious(lists.delta, k, kTrendDeltaRankWindow);

        // The nested windows of the ribbon share one walk back over the changes.
        ribbonPaths.fill(0);
        double path = 0;
        size_t next = 0;
        // Going back one change at a time, the running path equals the sum for each period just as
        // length reaches it. The walk ends at the largest period, so next is not used as an index
        // after the last sum is stored. Periods longer than the history keep a path of 0.
        for (size_t length = 1; length <= kTrendRibbonPeriods.back() && length <= k; ++length) {
            path += std::abs(lists.ohlc4[k + 1 - length] - lists.ohlc4[k - length]);
            if (length == kTrendRibbonPeriods[next])
                ribbonPaths[next++] = path;
        }
        for (size_t i = 0; i < kTrendRibbonPeriods.size(); ++i) {
            const size_t p = kTrendRibbonPeriods[i];
            // With too little history, or no movement, the efficiency is 0 and the average creeps
            // at the slowest rate instead of waiting.
            const double efficiency
                = k >= p && ribbonPaths[i] > 0 ? std::abs(lists.ohlc4[k] - lists.ohlc4[k - p]) / ribbonPaths[i] : 0;
            // Seeded with the first bar, not 0, so a short history does not read as a climb.
            if (k == 0)
                ribbon[i] = lists.ohlc4[0];
            ribbon[i] += trendAdaptiveSmoothing(efficiency) * (lists.ohlc4[k] - ribbon[i]);
        }
        lists.medium[k] = ribbon[kTrendMediumRibbon];

        double slowEfficiency = 0;
        // The same adaptive average as the ribbon, but on closes and over 100 changes; until those
        // exist it moves at the slowest rate.
        if (k >= kTrendSlowEfficiencyLength) {
            double slowPath = 0;
            for (size_t j = k + 1 - kTrendSlowEfficiencyLength; j <= k; ++j)
                slowPath += std::abs(bars[j].close - bars[j - 1].close);
            if (slowPath > 0)
                slowEfficiency = std::abs(bar.close - bars[k - kTrendSlowEfficiencyLength].close) / slowPath;
        }
        if (k == 0)
            slowAverage = bar.close;
        slowAverage += trendAdaptiveSmoothing(slowEfficiency) * (bar.close - slowAverage);
        lists.slow[k] = slowAverage;

        int above = 0;
        int below = 0;
        // Shorter periods come first, so an average above its longer neighbour is a rising order.
        // Equal neighbours count for neither side, so the two shares add up to at most 1.
        for (size_t i = 0; i + 1 < ribbon.size(); ++i) {
            above += ribbon[i] > ribbon[i + 1] ? 1 : 0;
            below += ribbon[i] < ribbon[i + 1] ? 1 : 0;
        }
        bullAlignment = above / 18.0;
        bearAlignment = below / 18.0;

        // Refreshed every fifth bar counted from the first one loaded and held in between, so the
        // published value can be up to four bars old.
        if (k >= kTrendHurstWindow && k % kTrendHurstEvery == 0)
            hurst = hurstExponent(closesEndingAt(k), kTrendHurstWindow);

        const double slowNow = lists.slow[k];
        const double slowBefore = k >= 1 ? lists.slow[k - 1] : slowNow;
        const double slowEarlier = k >= 2 ? lists.slow[k - 2] : slowBefore;
        // The change in slope, in units of average range: slow values 100, 101, 103 with a range
        // of 2 give 1 - 0.5 = 0.5. On the first two bars the earlier values repeat, so absent
        // history adds no slope.
        const double rawAcceleration = (slowNow - slowBefore) / atr - (slowBefore - slowEarlier) / atr;
        acceleration = k == 0 ? rawAcceleration : acceleration + (rawAcceleration - acceleration) * 0.3333333333333333;

        // A trending Hurst value votes for both sides, and two of three votes make a regime. Both
        // regimes can hold at once, for instance when the ribbon is in rising order while the slow
        // average falls with negative acceleration.
        const int trending = hurst > kTrendTrendingHurst ? 1 : 0;
        const int bullVotes = (bullAlignment >= kTrendAlignment ? 1 : 0) + trending
            + (acceleration > 0 && slowNow > slowBefore ? 1 : 0);
        const int bearVotes = (bearAlignment >= kTrendAlignment ? 1 : 0) + trending
            + (acceleration < 0 && slowNow < slowBefore ? 1 : 0);
        bullRegime = bullVotes >= 2;
        bearRegime = bearVotes >= 2;

        // Stepped on every bar, even before the rails can run, and the lookback it returns may
        // differ from one bar to the next.
        lookback = optimizer.step(k, bars, closesEndingAt(k), atr);

        // The rails start only once the history covers the current lookback and both rail lengths;
        // until then direction keeps its initial value.
        if (k + 1 >= size_t(lookback) && k >= size_t(fastRailLength) && k >= size_t(slowRailLength)) {
            const size_t m = std::min(k + 1, size_t(lookback));
            double prism = bar.close;
            // A quartic has five coefficients, so fewer than five points cannot determine it. The
            // close stands in then, and also when the fit reports failure.
            if (m > 4) {
                double fitted = 0;
                if (quarticFitLast(closesEndingAt(k), m, fitted))
                    prism = fitted;
            }
            const int32_t fast
                = railStep(fastRail, prism, meanTrueRange(bars, k, fastRailLength), kTrendFastRailMultiplier).direction;
            const int32_t slow
                = railStep(slowRail, prism, meanTrueRange(bars, k, slowRailLength), kTrendSlowRailMultiplier).direction;
            // When the rails disagree the last agreed direction stays, so a flip needs both to
            // turn.
            if (fast == slow)
                direction = fast;
        }
    }

    const size_t last = n - 1;
    const size_t window = std::min(n, kTrendGaussianWindow);
    const double* newest = closesEndingAt(last);
    // With a single bar both averages equal its close, which makes the short trend read as not
    // bullish.
    const double fastAverage = window > 1 ? gaussianAverage(newest, window, 0.85, 6) : bars[last].close;
    const double slowGaussian = window > 1 ? gaussianAverage(newest, window, 0.77, 6) : bars[last].close;

    state_.immediateBull = direction == -1;
    state_.shortBull = fastAverage > slowGaussian;
    // A strict comparison: an unchanged average reads as not rising, as does a history of one bar.
    state_.mediumBull = last >= 1 && lists.medium[last] > lists.medium[last - 1];
    state_.longBull = last >= 1 && lists.slow[last] > lists.slow[last - 1];
    state_.longRising = state_.longBull;
    // Always divided by three, with absent ranks counted as 0. Ranks are 0 before bar 50, so at
    // that bar a first rank of 90 publishes as 30.
    const double rankBefore = last >= 1 ? lists.deltaRank[last - 1] : 0;
    const double rankEarlier = last >= 2 ? lists.deltaRank[last - 2] : 0;
    state_.deltaStrength = (lists.deltaRank[last] + rankBefore + rankEarlier) / 3;
    state_.stochK = lists.stochK[last];
    state_.stochKPrev = last >= 1 ? lists.stochK[last - 1] : lists.stochK[last];
    state_.momentum = momentum;
    state_.efficiency = trendEfficiencyRatio(bars, last);
    state_.bullRegime = bullRegime;
    state_.bearRegime = bearRegime;
    state_.hurst = hurst;
    state_.bullAlignment = bullAlignment;
    state_.bearAlignment = bearAlignment;
    state_.alignmentThreshold = kTrendAlignment;
    state_.trendAcceleration = acceleration;
    state_.adaptive = adaptive;
    // The lookback the optimizer returned for the newest bar, next to the unscaled base length
    // from the input.
    state_.effectiveLookback = lookback;
    state_.baseLength = baseLength;
    state_.fastRailLength = fastRailLength;
    state_.slowRailLength = slowRailLength;
    state_.railReference = kTrendRailReference;
    state_.autoOptimize = autoOptimize;
    state_.gradeHistory = int32_t(TrendAutoOptimizer::kGradeHistory);
    optimizer.publish(state_);
    // membersReady() reports this flag, so it is raised only after every field and the optimizer's
    // figures are in place.
    state_.ready = true;
}

} // namespace veltrane::studies
