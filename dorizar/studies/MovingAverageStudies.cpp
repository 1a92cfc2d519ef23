/*
 * Computes two price averages and four momentum oscillators, one value per chart bar, with NaN
 * wherever the history is too short. The averages share two templates that read their input
 * through a callable, so the same loop serves a chosen price source or the plain close. MACD
 * builds on emaOfClose, while the other oscillators walk the bars themselves. Every compute reads
 * its inputs, fills local vectors and at the end moves them into the output, replacing its lines
 * and levels and setting the pane flags.
 */
#include "studies/MovingAverageStudies.h"

#include "studies/BuiltinStudyParts.h"

#include <cmath>

namespace veltrane::studies {

namespace {

constexpr uint32_t kMovingAverageOrange = 0xFFFF6B35;
constexpr uint32_t kMovingAverageBlue = 0xFF3B82F6;
constexpr uint32_t kMomentumGreen = 0xFF22C55E;

std::vector<StudyLevel> momentumLevels80()
{
    return {builtinLevel(80, 0x66EF4444, true, "80"), builtinLevel(20, 0x6622C55E, true, "20")};
}

// Shared by RSI, Stochastic and MFI; lines and levels stay with the caller.
void momentumBoundedRange(StudyOutput& out)
{
    out.ownPane = true;
    out.fixedRange = true;
    out.rangeMin = 0;
    out.rangeMax = 100;
}

double momentumRsiValue(double avgGain, double avgLoss)
{
    // A window without losses reads 100, even a flat one, which also avoids dividing by zero. Gain
    // 2 against loss 1 gives 100 - 100 / 3, about 66.7.
    return avgLoss <= 0 ? 100 : 100 - 100 / (avgGain / avgLoss + 1);
}

// Running mean over the last n of `count` values read by `x(i)`. A non-finite value
// spoils only the windows that hold it: the sum is taken afresh once it has left the window.
template <typename ValueAt>
std::vector<double> maRunningMean(uint64_t count, int64_t n, ValueAt x)
{
    std::vector<double> out = builtinNaNs(count);
    double sum = 0;
    for (int64_t i = 0; i < int64_t(count); ++i) {
        sum += x(i);
        // With n = 3 over 1, 2, 3, 4 the sum reaches 10 at i = 3, gives up x(0) = 1 and yields 9 /
        // 3 = 3.
        if (i >= n) {
            const double leaving = x(i - n);
            // Subtracting a NaN or an infinity would leave the sum NaN for good, hence the rescan.
            if (std::isfinite(leaving)) {
                sum -= leaving;
            } else {
                sum = 0;
                for (int64_t k = i - n + 1; k <= i; ++k)
                    sum += x(k);
            }
        }
        if (i + 1 >= n)
            out[size_t(i)] = sum / double(n);
    }
    return out;
}

// Exponential average of `count` values read by `x(i)`, seeded with the mean of the first n.
template <typename ValueAt>
std::vector<double> maSeededEma(uint64_t count, int64_t n, ValueAt x)
{
    std::vector<double> out = builtinNaNs(count);
    // The seed reads x(0) to x(n - 1), so shorter input has to leave first.
    if (int64_t(count) < n)
        return out;
    double ema = 0;
    for (int64_t i = 0; i < n; ++i)
        ema += x(i);
    ema /= double(n);
    out[size_t(n - 1)] = ema;
    // For n = 3 alpha is 0.5: the values 1, 2, 3, 5 seed 2 at index 2, then give 2 + (5 - 2) * 0.5
    // = 3.5. Unlike in maRunningMean, a NaN input stays in the average for every later bar.
    const double alpha = 2.0 / double(n + 1);
    for (int64_t i = n; i < int64_t(count); ++i) {
        ema += (x(i) - ema) * alpha;
        out[size_t(i)] = ema;
    }
    return out;
}

std::vector<InputSpec> maAverageInputs(int64_t period)
{
    return {builtinIntInput("period", "Period", period, 2, 400), makeSourceInput()};
}

void maWritePriceAverage(StudyOutput& out, const char* name, uint32_t color, std::vector<double> values)
{
    // Lines and levels are replaced outright, so a reused output keeps none from an earlier run.
    out.ownPane = false;
    out.fixedRange = false;
    out.levels.clear();
    out.subgraphs = {builtinLine(name, SubgraphStyle::Line, color, 1.4f, std::move(values))};
}

} // namespace

std::vector<double> emaOfClose(const Bar* bars, uint64_t count, int64_t period)
{
    return maSeededEma(count, std::max<int64_t>(period, 2), [bars](int64_t i) { return bars[i].close; });
}

std::vector<InputSpec> periodInput14()
{
    return {builtinIntInput("period", "Period", 14, 2, 100)};
}

std::vector<InputSpec> SmaStudy::inputs() const
{
    return maAverageInputs(20);
}

void SmaStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    const int64_t n = builtinPeriod(*this, "period", 2);
    const PriceSource source = inputValue("source").source;
    const Bar* bars = context.bars;
    const auto x = [bars, source](int64_t i) { return barValue(bars[i], source); };
    maWritePriceAverage(out, "SMA", kMovingAverageOrange, maRunningMean(barCount(context), n, x));
}

std::vector<InputSpec> EmaStudy::inputs() const
{
    return maAverageInputs(21);
}

void EmaStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    const int64_t n = builtinPeriod(*this, "period", 2);
    const PriceSource source = inputValue("source").source;
    const Bar* bars = context.bars;
    const auto x = [bars, source](int64_t i) { return barValue(bars[i], source); };
    maWritePriceAverage(out, "EMA", kMovingAverageBlue, maSeededEma(barCount(context), n, x));
}

void RsiStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    const int64_t n = builtinPeriod(*this, "period", 2);
    const int64_t count = int64_t(barCount(context));
    std::vector<double> rsi = builtinNaNs(uint64_t(count));
    // n price changes need n + 1 bars, so the first value lands on bar n.
    if (count > n) {
        const Bar* bars = context.bars;
        double gain = 0;
        double loss = 0;
        for (int64_t k = 1; k <= n; ++k) {
            const double d = bars[k].close - bars[k - 1].close;
            if (d >= 0)
                gain += d;
            else
                loss -= d;
        }
        double avgGain = gain / double(n);
        double avgLoss = loss / double(n);
        rsi[size_t(n)] = momentumRsiValue(avgGain, avgLoss);
        for (int64_t i = n + 1; i < count; ++i) {
            const double d = bars[i].close - bars[i - 1].close;
            // The averages keep n - 1 parts of the old value and take one part of the new change:
            // with n = 14, an average gain of 1 and a new gain of 2.4 give (13 + 2.4) / 14 = 1.1.
            avgLoss = (avgLoss * double(n - 1) + std::max(-d, 0.0)) / double(n);
            avgGain = (avgGain * double(n - 1) + std::max(d, 0.0)) / double(n);
            rsi[size_t(i)] = momentumRsiValue(avgGain, avgLoss);
        }
    }
    momentumBoundedRange(out);
    out.subgraphs = {builtinLine("RSI", SubgraphStyle::Line, kMovingAverageOrange, 1.4f, std::move(rsi))};
    out.levels = {builtinLevel(70, 0x66EF4444, true, "70"), builtinLevel(50, 0x33808080, true, ""),
                  builtinLevel(30, 0x6622C55E, true, "30")};
}

std::vector<InputSpec> MacdStudy::inputs() const
{
    return {builtinIntInput("fast", "Fast", 12, 2, 200), builtinIntInput("slow", "Slow", 26, 2, 400),
            builtinIntInput("signal", "Signal", 9, 1, 100)};
}

void MacdStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    const int64_t fast = builtinPeriod(*this, "fast", 2);
    const int64_t slow = builtinPeriod(*this, "slow", 2);
    const int64_t sig = builtinPeriod(*this, "signal", 1);
    const uint64_t count = barCount(context);
    const std::vector<double> ef = emaOfClose(context.bars, count, fast);
    const std::vector<double> es = emaOfClose(context.bars, count, slow);
    std::vector<double> macd = builtinNaNs(count);
    std::vector<double> signal = builtinNaNs(count);
    std::vector<double> hist = builtinNaNs(count);
    // First bar where both averages exist, bar 25 for periods 12 and 26. Scanning for it works
    // whichever period is longer.
    int64_t first = -1;
    for (size_t i = 0; i < size_t(count); ++i) {
        if (std::isnan(ef[i]) || std::isnan(es[i]))
            continue;
        macd[i] = ef[i] - es[i];
        if (first < 0)
            first = int64_t(i);
    }
    // The signal is seeded with the mean of the first sig MACD values, counted from `first`
    // because a NaN before it would spoil the sum. With sig = 9 and first = 25 it starts at bar
    // 33.
    if (first >= 0 && int64_t(count) - first >= sig) {
        double s = 0;
        for (int64_t i = first; i < first + sig; ++i)
            s += macd[size_t(i)];
        s /= double(sig);
        signal[size_t(first + sig - 1)] = s;
        // A signal period of 1 makes alpha 1, so the signal follows MACD itself and the histogram
        // stays at about 0.
        const double alpha = 2.0 / double(sig + 1);
        for (int64_t i = first + sig; i < int64_t(count); ++i) {
            s += (macd[size_t(i)] - s) * alpha;
            signal[size_t(i)] = s;
        }
    }
    // Has to run before macd and signal are moved into the output.
    for (size_t i = 0; i < size_t(count); ++i) {
        if (!std::isnan(macd[i]) && !std::isnan(signal[i]))
            hist[i] = macd[i] - signal[i];
    }
    out.ownPane = true;
    out.fixedRange = false;
    out.subgraphs = {builtinLine("Hist", SubgraphStyle::Histogram, kMomentumGreen, 1.0f, std::move(hist)),
                     builtinLine("MACD", SubgraphStyle::Line, kMovingAverageBlue, 1.3f, std::move(macd)),
                     builtinLine("Signal", SubgraphStyle::Line, kMovingAverageOrange, 1.2f, std::move(signal))};
    out.levels = {builtinLevel(0, 0x55808080, false, "0")};
}

std::vector<InputSpec> StochasticStudy::inputs() const
{
    return {builtinIntInput("k", "%K Period", 14, 1, 200), builtinIntInput("d", "%D Period", 3, 1, 50)};
}

void StochasticStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    const int64_t w = builtinPeriod(*this, "k", 1);
    const int64_t dn = builtinPeriod(*this, "d", 1);
    const int64_t count = int64_t(barCount(context));
    const Bar* bars = context.bars;
    std::vector<double> k = builtinNaNs(uint64_t(count));
    std::vector<double> d = builtinNaNs(uint64_t(count));
    for (int64_t i = w - 1; i < count; ++i) {
        double hh = bars[i].high;
        double ll = bars[i].low;
        bool finite = std::isfinite(bars[i].close);
        for (int64_t j = i - w + 1; j <= i; ++j) {
            // std::max and std::min pass over a NaN in second place, so without this flag a bad
            // bar would still yield a plausible number.
            finite = finite && std::isfinite(bars[j].high) && std::isfinite(bars[j].low);
            hh = std::max(hh, bars[j].high);
            ll = std::min(ll, bars[j].low);
        }
        if (!finite)
            continue;
        // A flat window would divide by zero and reads 50 instead. High 110, low 100 and close 107
        // give 70.
        k[size_t(i)] = hh - ll > 0 ? (bars[i].close - ll) / (hh - ll) * 100 : 50;
    }
    // The first w - 1 values of %K are NaN, so with periods 14 and 3 the first %D falls on bar 15.
    for (int64_t i = dn - 1; i < count; ++i) {
        double sum = 0;
        for (int64_t j = i - dn + 1; j <= i; ++j)
            sum += k[size_t(j)];
        d[size_t(i)] = sum / double(dn); // a NaN %K in the window leaves NaN
    }
    momentumBoundedRange(out);
    out.subgraphs = {builtinLine("%K", SubgraphStyle::Line, kMovingAverageBlue, 1.3f, std::move(k)),
                     builtinLine("%D", SubgraphStyle::Line, kMovingAverageOrange, 1.2f, std::move(d))};
    out.levels = momentumLevels80();
}

void MfiStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    const int64_t n = builtinPeriod(*this, "period", 2);
    const int64_t count = int64_t(barCount(context));
    const Bar* bars = context.bars;
    const auto tp = [bars](int64_t i) { return (bars[i].low + bars[i].high + bars[i].close) / 3; };
    std::vector<double> mfi = builtinNaNs(uint64_t(count));
    // Starts at n because the oldest of the n flows needs the typical price of the bar before it
    // to tell its direction.
    for (int64_t t = n; t < count; ++t) {
        double positive = 0;
        double negative = 0;
        double previous = tp(t - n);
        bool finite = std::isfinite(previous);
        for (int64_t k = t - n + 1; k <= t; ++k) {
            const double typical = tp(k);
            const double flow = typical * bars[k].volume;
            // A NaN price compares neither higher nor lower and would pass for an unchanged bar,
            // whose flow goes to neither side, so it is tracked apart.
            finite = finite && std::isfinite(flow);
            if (typical > previous)
                positive += flow;
            else if (typical < previous)
                negative += flow;
            previous = typical;
        }
        // Without negative flow the result is 100, also when the price never moved; 300 against
        // 100 gives 100 - 100 / 4 = 75.
        if (finite)
            mfi[size_t(t)] = negative <= 0 ? 100 : 100 - 100 / (positive / negative + 1);
    }
    momentumBoundedRange(out);
    out.subgraphs = {builtinLine("MFI", SubgraphStyle::Line, kMovingAverageOrange, 1.3f, std::move(mfi))};
    out.levels = momentumLevels80();
}

} // namespace veltrane::studies
