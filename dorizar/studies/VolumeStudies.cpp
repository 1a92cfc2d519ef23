/*
 * Each compute walks the bars from the first one and turns volume, or its buy/sell split, into
 * lines with one value per bar; no running total survives between calls. The studies that restart
 * daily share sessionDayIndex and volumeBoundaryHour, so equal settings make them restart on the
 * same bar. cumulativeDeltaLine feeds both the cumulative delta and the Climax RSI, and its NaN
 * gaps are why rsiOfSeries has to step over missing points.
 */
#include "studies/VolumeStudies.h"

#include "studies/BuiltinStudyParts.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace veltrane::studies {

namespace {

constexpr uint32_t kVolumeUpColor = 0xFF22C55E;
constexpr uint32_t kVolumeDownColor = 0xFFEF4444;
constexpr uint32_t kVolumeBlue = 0xFF3B82F6;
constexpr uint32_t kVolumeOrange = 0xFFFF6B35;
// Read as seconds this lies more than 31,000 years after 1970, read as milliseconds it falls in
// September 2001, so the size of a time tells its unit.
constexpr int64_t kVolumeMillisecondTimes = 1'000'000'000'000;

InputSpec volumeResetInput(bool value)
{
    return builtinBoolInput("reset", "Reset Each Session", value);
}

InputSpec volumeBoundaryInput()
{
    return builtinIntInput("boundary", "Day Boundary (UTC hr, -1 = auto)", -1, -1, 23);
}

int32_t volumeStoredBoundary(const Study& study)
{
    // Clamped while still 64 bits wide, so narrowing cannot change the value; -1 survives as the
    // auto setting.
    return int32_t(std::clamp<int64_t>(study.inputValue("boundary").i, -1, 23));
}

// The "boundary" input, or the chart's session roll hour while it is -1 (auto).
int32_t volumeBoundaryHour(const Study& study, const StudyContext& context)
{
    // Hour 0 is a real choice, midnight UTC, so only a negative value falls back to the chart's
    // hour.
    const int32_t stored = volumeStoredBoundary(study);
    return stored >= 0 ? stored : std::clamp(context.sessionHour, 0, 23);
}

// The bar carries its order-flow split, or has no volume to split.
bool volumeCountsForDelta(const Bar& bar)
{
    // A bar with volume 500 but neither buy nor sell volume has an unknown delta and is left out;
    // a bar without volume counts with delta 0. The negated test also lets a NaN volume through.
    return !(bar.volume > 0) || bar.buyVolume > 0 || bar.sellVolume > 0;
}

StudyLevel zeroVolumeLevel()
{
    return builtinLevel(0, 0x55808080, false, "0");
}

} // namespace

int64_t sessionDayIndex(int64_t time, int32_t boundaryHour)
{
    const int64_t seconds = time > kVolumeMillisecondTimes ? time / 1000 : time;
    // Shifting by the boundary makes the day number change at that hour: with boundary 22, 22:00
    // on day 10 gives 10 and one second earlier gives 9.
    return (seconds - int64_t(boundaryHour) * 3600) / 86400;
}

// Works in two phases: the first `period` changes build the plain averages, then Wilder smoothing
// carries them on. The first output therefore falls on the (period + 1)th point that is not NaN.
std::vector<double> rsiOfSeries(const std::vector<double>& x, int64_t period)
{
    std::vector<double> out = builtinNaNs(x.size());
    if (period <= 1 || x.empty())
        return out;
    const double n = double(period);
    double prev = kBuiltinNaN;
    bool seeded = false;
    int64_t changes = 0;
    double avgGain = 0;
    double avgLoss = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        // The previous point and the averages are kept, so the next change is measured across the
        // gap.
        if (std::isnan(x[i]))
            continue;
        if (std::isnan(prev)) {
            prev = x[i];
            continue;
        }
        const double d = x[i] - prev;
        const double gain = std::max(d, 0.0);
        const double loss = std::max(-d, 0.0);
        if (!seeded) {
            ++changes;
            avgGain += gain / n;
            avgLoss += loss / n;
            if (changes < period) {
                // The assignment at the loop's end is skipped by this continue, so the previous
                // point has to move on here.
                prev = x[i];
                continue;
            }
            seeded = true;
        } else {
            avgGain = (avgGain * (n - 1) + gain) / n;
            avgLoss = (avgLoss * (n - 1) + loss) / n;
        }
        // Without losses the ratio below would divide by zero, so a flat line reads 50 and a
        // purely rising one 100. Otherwise average gain 3 against average loss 1 gives 100 - 100 /
        // 4 = 75.
        if (avgLoss <= 0)
            out[i] = avgGain <= 0 ? 50 : 100;
        else
            out[i] = 100 - 100 / (avgGain / avgLoss + 1);
        prev = x[i];
    }
    return out;
}

std::vector<double> cumulativeDeltaLine(const Bar* bars, uint64_t count, bool reset, int32_t boundaryHour)
{
    std::vector<double> line = builtinNaNs(count);
    double sum = 0;
    int64_t day = std::numeric_limits<int64_t>::min(); // no real day has it
    for (uint64_t i = 0; i < count; ++i) {
        const Bar& bar = bars[i];
        if (reset) {
            const int64_t barDay = sessionDayIndex(bar.time, boundaryHour);
            // The day change is handled before the split test, so a new day starts from zero even
            // when its first bar has no split.
            if (barDay != day) {
                sum = 0;
                day = barDay;
            }
        }
        // The sum waits through such a bar: deltas of 5, unknown and 3 give 5, NaN and 8.
        if (!volumeCountsForDelta(bar))
            continue;
        sum += bar.buyVolume - bar.sellVolume;
        line[size_t(i)] = sum;
    }
    return line;
}

// Each bar's volume goes into one of the two histograms and the other keeps NaN there, which gives
// the two colours without overlap.
void VolumeStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    const uint64_t count = barCount(context);
    std::vector<double> up = builtinNaNs(count);
    std::vector<double> down = builtinNaNs(count);
    for (uint64_t i = 0; i < count; ++i) {
        const Bar& bar = context.bars[i];
        // A missing open or close fails the comparison and goes down.
        (bar.close >= bar.open ? up : down)[size_t(i)] = bar.volume;
    }
    out.ownPane = true;
    out.fixedRange = false;
    // This compute does not call out.clear(), so levels have to be emptied by hand.
    out.levels.clear();
    out.subgraphs = {builtinLine("Vol+", SubgraphStyle::Histogram, kVolumeUpColor, 1.0f, std::move(up)),
                     builtinLine("Vol-", SubgraphStyle::Histogram, kVolumeDownColor, 1.0f, std::move(down))};
}

// Bar 0 has no earlier close and reads 0. Closes 10, 11, 11, 9 with volumes 100, 50, 70, 30 give
// 0, 50, 50, 20; an equal close leaves the total as it was.
void ObvStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    const uint64_t count = barCount(context);
    std::vector<double> obv = builtinNaNs(count);
    double total = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (i > 0) {
            const Bar& bar = context.bars[i];
            const double previous = context.bars[i - 1].close;
            if (bar.close > previous)
                total += bar.volume;
            else if (bar.close < previous)
                total -= bar.volume;
        }
        obv[size_t(i)] = total;
    }
    out.ownPane = true;
    out.fixedRange = false;
    out.levels.clear();
    out.subgraphs = {builtinLine("OBV", SubgraphStyle::Line, kVolumeBlue, 1.3f, std::move(obv))};
}

void DeltaStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    const uint64_t count = barCount(context);
    std::vector<double> delta = builtinNaNs(count);
    for (uint64_t i = 0; i < count; ++i) {
        const Bar& bar = context.bars[i];
        // Bars without a split stay NaN, so they show a gap and not a false balance of zero.
        if (volumeCountsForDelta(bar))
            delta[size_t(i)] = bar.buyVolume - bar.sellVolume;
    }
    out.ownPane = true;
    out.fixedRange = false;
    out.subgraphs = {builtinLine("Delta", SubgraphStyle::Histogram, kVolumeUpColor, 1.0f, std::move(delta))};
    out.levels = {zeroVolumeLevel()};
}

std::vector<InputSpec> CvdStudy::inputs() const
{
    return {volumeResetInput(true), volumeBoundaryInput()};
}

std::string CvdStudy::label() const
{
    return inputValue("reset").b ? "CVD (session)" : "CVD";
}

void CvdStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    out.clear();
    out.ownPane = true;
    // The hour matters only with the reset on; otherwise the sum runs through the whole loaded
    // history and depends on where that begins.
    out.subgraphs = {builtinLine("CVD", SubgraphStyle::Line, kVolumeOrange, 1.5f,
                               cumulativeDeltaLine(context.bars, barCount(context), inputValue("reset").b,
                                                   volumeBoundaryHour(*this, context)))};
    out.levels = {zeroVolumeLevel()};
}

std::vector<InputSpec> ClimaxRsiStudy::inputs() const
{
    // With the reset on, the RSI sees the restart as an ordinary change: a day ending at 900
    // followed by a first bar of 20 enters as a loss of 880.
    return {builtinIntInput("period", "Period", 30, 2, 200), volumeResetInput(false), volumeBoundaryInput()};
}

std::string ClimaxRsiStudy::label() const
{
    return "Climax RSI(" + std::to_string(inputValue("period").i) + ")";
}

void ClimaxRsiStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    const int64_t n = builtinPeriod(*this, "period", 2);
    const std::vector<double> delta =
        cumulativeDeltaLine(context.bars, barCount(context), inputValue("reset").b, volumeBoundaryHour(*this, context));
    out.clear();
    out.ownPane = true;
    // An RSI stays between 0 and 100, so the scale is pinned and the levels keep their place.
    out.fixedRange = true;
    out.rangeMin = 0;
    out.rangeMax = 100;
    out.subgraphs = {builtinLine("Climax RSI", SubgraphStyle::Line, kVolumeOrange, 1.5f, rsiOfSeries(delta, n))};
    // The lines grow fainter towards the middle, and only 80 and 20 carry text.
    out.levels = {builtinLevel(80, 0x663B82F6, true, "80"), builtinLevel(75, 0x443B82F6, true, ""),
                  builtinLevel(70, 0x333B82F6, true, ""),   builtinLevel(30, 0x33EF4444, true, ""),
                  builtinLevel(25, 0x44EF4444, true, ""),   builtinLevel(20, 0x66EF4444, true, "20")};
}

std::vector<InputSpec> VwapStudy::inputs() const
{
    return {volumeBoundaryInput()};
}

std::string VwapStudy::label() const
{
    const int32_t boundary = volumeStoredBoundary(*this);
    // Auto and midnight both show the plain name; 22 shows as "VWAP (roll 22Z)". The clamped hour
    // has at most two digits, so the text fits the buffer.
    if (boundary <= 0)
        return "VWAP";
    char text[32];
    std::snprintf(text, sizeof text, "VWAP (roll %02dZ)", boundary);
    return text;
}

void VwapStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    const int32_t boundary = volumeBoundaryHour(*this, context);
    const uint64_t count = barCount(context);
    std::vector<double> vwap = builtinNaNs(count);
    double sumPV = 0;
    double sumV = 0;
    int64_t day = 0;
    for (uint64_t i = 0; i < count; ++i) {
        const Bar& bar = context.bars[i];
        const int64_t barDay = sessionDayIndex(bar.time, boundary);
        // Day 0 is a possible index, so the first bar is tested by position instead of by a
        // special day value.
        if (i == 0 || barDay != day) {
            sumPV = 0;
            sumV = 0;
            day = barDay;
        }
        // A weight of at least something keeps the divisor above zero. After a bar at 100 with
        // volume 3, a bar at 104 without volume gives (300 + 104) / 4 = 101.
        const double w = bar.volume > 0 ? bar.volume : 1;
        sumPV += w * (bar.high + bar.low + bar.close) / 3;
        sumV += w;
        vwap[size_t(i)] = sumPV / sumV;
    }
    out.clear();
    out.ownPane = false;
    out.subgraphs = {builtinLine("VWAP", SubgraphStyle::Line, kVolumeBlue, 1.4f, std::move(vwap))};
}

} // namespace veltrane::studies
