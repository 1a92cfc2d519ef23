/*
 * Computes three window-based studies (CCI, Williams %R, Donchian) and three that carry state from
 * bar to bar (ADX, Supertrend, Parabolic SAR). The window studies look at the last p bars afresh
 * for each bar, so a bad bar drops out of the result once it leaves the window. The others seed
 * their state from the first bars and update it in time order, so their loops cannot be reordered
 * or started midway. Lines begin as NaN and keep it where history is missing; each compute ends by
 * replacing the output's lines and levels and setting its pane flags.
 */
#include "studies/OscillatorTrendStudies.h"

#include "studies/BuiltinStudyParts.h"
#include "studies/MovingAverageStudies.h"

#include <cmath>

namespace veltrane::studies {

namespace {

constexpr uint32_t kOscillatorOrange = 0xFFFF6B35;
constexpr uint32_t kOscillatorBlue = 0xFF3B82F6;
constexpr uint32_t kTrendUpGreen = 0xFF22C55E;
constexpr uint32_t kTrendDownRed = 0xFFEF4444;

double oscillatorTrueRange(const Bar& bar, const Bar& previous)
{
    // Measuring from the previous close lets a gap count: after a close of 105, a bar from 100 to
    // 104 has a range of 5, not 4.
    return std::max({bar.high - bar.low, std::abs(bar.high - previous.close), std::abs(bar.low - previous.close)});
}

// Highest high and lowest low of bars from .. to; NaN for both when any of them is not finite.
struct OscillatorWindow {
    double high;
    double low;
};

OscillatorWindow oscillatorWindow(const Bar* bars, int64_t from, int64_t to)
{
    double hh = bars[from].high;
    double ll = bars[from].low;
    for (int64_t j = from; j <= to; ++j) {
        // std::max and std::min would pass over a NaN here, so bars are tested first. With both
        // results NaN, a caller needs to check just one of them.
        if (!std::isfinite(bars[j].high) || !std::isfinite(bars[j].low))
            return {kBuiltinNaN, kBuiltinNaN};
        hh = std::max(hh, bars[j].high);
        ll = std::min(ll, bars[j].low);
    }
    return {hh, ll};
}

} // namespace

std::vector<InputSpec> CciStudy::inputs() const
{
    return {builtinIntInput("period", "Period", 20, 2, 200)};
}

void CciStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    const int64_t p = builtinPeriod(*this, "period", 2);
    const int64_t n = int64_t(barCount(context));
    std::vector<double> tp(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
        tp[size_t(i)] = (context.bars[i].high + context.bars[i].low + context.bars[i].close) / 3;
    std::vector<double> cci = builtinNaNs(uint64_t(n));
    for (int64_t t = p - 1; t < n; ++t) {
        double mean = 0;
        for (int64_t k = t - p + 1; k <= t; ++k)
            mean += tp[size_t(k)];
        mean /= double(p);
        // The deviation needs the finished mean, hence a second pass. With p = 2 and typical
        // prices 10 and 14 the mean is 12, md is 2 and the result 2 / 0.03, about 66.7.
        double md = 0;
        for (int64_t k = t - p + 1; k <= t; ++k)
            md += std::abs(tp[size_t(k)] - mean);
        md /= double(p);
        // A NaN md fails the md > 0 test below and would otherwise be written as 0.
        if (std::isnan(md))
            continue;
        cci[size_t(t)] = md > 0 ? (tp[size_t(t)] - mean) / (md * 0.015) : 0;
    }
    out.ownPane = true;
    out.fixedRange = false;
    out.subgraphs = {builtinLine("CCI", SubgraphStyle::Line, kOscillatorOrange, 1.3f, std::move(cci))};
    out.levels = {builtinLevel(100, 0x66EF4444, true, "100"), builtinLevel(-100, 0x6622C55E, true, "-100")};
}

std::vector<InputSpec> WilliamsRStudy::inputs() const
{
    return {builtinIntInput("period", "Period", 14, 2, 200)};
}

void WilliamsRStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    const int64_t p = builtinPeriod(*this, "period", 2);
    const int64_t n = int64_t(barCount(context));
    std::vector<double> r = builtinNaNs(uint64_t(n));
    for (int64_t t = p - 1; t < n; ++t) {
        const OscillatorWindow w = oscillatorWindow(context.bars, t - p + 1, t);
        const double close = context.bars[t].close;
        if (std::isnan(w.high) || !std::isfinite(close))
            continue;
        // Runs from 0 with the close at the window's high to -100 at its low: high 110, low 100
        // and close 107 give -30. A flat window would divide by zero and reads -50.
        r[size_t(t)] = w.high - w.low > 0 ? (w.high - close) / (w.high - w.low) * -100 : -50;
    }
    out.ownPane = true;
    out.fixedRange = true;
    out.rangeMin = -100;
    out.rangeMax = 0;
    out.subgraphs = {builtinLine("%R", SubgraphStyle::Line, kOscillatorOrange, 1.3f, std::move(r))};
    out.levels = {builtinLevel(-20, 0x66EF4444, true, "-20"), builtinLevel(-80, 0x6622C55E, true, "-80")};
}

std::vector<InputSpec> DonchianStudy::inputs() const
{
    return {builtinIntInput("period", "Period", 20, 2, 400)};
}

void DonchianStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    const int64_t p = builtinPeriod(*this, "period", 2);
    const int64_t n = int64_t(barCount(context));
    std::vector<double> upper = builtinNaNs(uint64_t(n));
    std::vector<double> lower = builtinNaNs(uint64_t(n));
    std::vector<double> mid = builtinNaNs(uint64_t(n));
    for (int64_t t = p - 1; t < n; ++t) {
        // The window includes bar t itself, so the bar's high cannot exceed the upper line. A NaN
        // window needs no check, since it leaves all three values NaN.
        const OscillatorWindow w = oscillatorWindow(context.bars, t - p + 1, t);
        upper[size_t(t)] = w.high;
        lower[size_t(t)] = w.low;
        mid[size_t(t)] = (w.low + w.high) * 0.5;
    }
    Subgraph band = builtinLine("Upper", SubgraphStyle::Band, kOscillatorBlue, 1.2f, std::move(upper));
    band.values2 = std::move(lower);
    out.ownPane = false;
    out.fixedRange = false;
    out.subgraphs = {std::move(band), builtinLine("Mid", SubgraphStyle::Line, kOscillatorOrange, 1.0f, std::move(mid))};
    out.levels.clear();
}

std::vector<InputSpec> AdxStudy::inputs() const
{
    return periodInput14();
}

void AdxStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    const int64_t p = builtinPeriod(*this, "period", 2);
    const int64_t n = int64_t(barCount(context));
    const Bar* bars = context.bars;
    std::vector<double> adx = builtinNaNs(uint64_t(n));
    std::vector<double> plusDi = builtinNaNs(uint64_t(n));
    std::vector<double> minusDi = builtinNaNs(uint64_t(n));
    // Takes at least p + 2 bars, 16 for a period of 14; below that the three lines stay NaN.
    if (n - 1 > p) {
        std::vector<double> tr(size_t(n), 0.0);
        std::vector<double> plusDm(size_t(n), 0.0);
        std::vector<double> minusDm(size_t(n), 0.0);
        for (int64_t t = 1; t < n; ++t) {
            const double up = bars[t].high - bars[t - 1].high;
            const double down = bars[t - 1].low - bars[t].low;
            // Just the larger of the two moves counts, and only if positive: up 3 and down 1 give
            // 3 and 0, while equal moves or a bar inside the previous one give 0 for both.
            plusDm[size_t(t)] = up > down && up > 0 ? up : 0;
            minusDm[size_t(t)] = up < down && down > 0 ? down : 0;
            tr[size_t(t)] = oscillatorTrueRange(bars[t], bars[t - 1]);
        }
        double trSum = 0;
        double plusSum = 0;
        double minusSum = 0;
        for (int64_t t = 1; t <= p; ++t) {
            trSum += tr[size_t(t)];
            plusSum += plusDm[size_t(t)];
            minusSum += minusDm[size_t(t)];
        }
        std::vector<double> dx(size_t(n), kBuiltinNaN);
        const double period = double(p);
        for (int64_t t = p; t < n; ++t) {
            // Bar p uses the seed sums as they are. After that each total drops one p-th of itself
            // and adds the new bar, staying on the scale of p bars: with p = 14, a total of 28 and
            // a new 3 give 29.
            if (t > p) {
                trSum = trSum - trSum / period + tr[size_t(t)];
                plusSum = plusSum - plusSum / period + plusDm[size_t(t)];
                minusSum = minusSum - minusSum / period + minusDm[size_t(t)];
            }
            // A non-finite bar fails every comparison below; its values stay NaN.
            const bool finite = std::isfinite(trSum);
            // A total of 0 means the price did not move at all; that reads 0 instead of dividing
            // by zero.
            const double plus = trSum > 0 ? 100 * plusSum / trSum : (finite ? 0 : kBuiltinNaN);
            const double minus = trSum > 0 ? 100 * minusSum / trSum : (finite ? 0 : kBuiltinNaN);
            plusDi[size_t(t)] = plus;
            minusDi[size_t(t)] = minus;
            const double sum = plus + minus;
            // A +DI of 30 and a -DI of 10 give 20 * 100 / 40 = 50; when both are 0 there is no
            // direction and dx is 0.
            dx[size_t(t)] = sum > 0 ? std::abs(plus - minus) * 100 / sum : (std::isnan(sum) ? kBuiltinNaN : 0);
        }
        // dx begins at bar p, so its first p values end at bar 2p - 1, bar 27 for a period of 14.
        // Their mean is the first ADX, which later bars smooth with weight p - 1 for the old value
        // and 1 for the new dx.
        if (n > 2 * p) {
            double value = 0;
            for (int64_t t = p; t < 2 * p; ++t)
                value += dx[size_t(t)];
            value /= period;
            adx[size_t(2 * p - 1)] = value;
            for (int64_t t = 2 * p; t < n; ++t) {
                value = (value * (period - 1) + dx[size_t(t)]) / period;
                adx[size_t(t)] = value;
            }
        }
    }
    out.ownPane = true;
    out.fixedRange = true;
    out.rangeMin = 0;
    out.rangeMax = 100;
    out.subgraphs = {builtinLine("ADX", SubgraphStyle::Line, kOscillatorOrange, 1.4f, std::move(adx)),
                     builtinLine("+DI", SubgraphStyle::Line, kTrendUpGreen, 1.1f, std::move(plusDi)),
                     builtinLine("-DI", SubgraphStyle::Line, kTrendDownRed, 1.1f, std::move(minusDi))};
    out.levels = {builtinLevel(25, 0x66808080, true, "25")};
}

std::vector<InputSpec> SupertrendStudy::inputs() const
{
    return {builtinIntInput("period", "ATR Period", 10, 2, 100),
            builtinRealInput("mult", "Multiplier", 3.0, 0.5, 10.0, 0.5)};
}

void SupertrendStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    const int64_t p = builtinPeriod(*this, "period", 2);
    const double m = std::max(inputValue("mult").d, 0.1);
    const int64_t n = int64_t(barCount(context));
    const Bar* bars = context.bars;
    std::vector<double> up = builtinNaNs(uint64_t(n));
    std::vector<double> down = builtinNaNs(uint64_t(n));
    // The first ATR averages the true ranges of bars 1 to p, so the line starts at bar p.
    if (n > p) {
        double atr = 0;
        for (int64_t t = 1; t <= p; ++t)
            atr += oscillatorTrueRange(bars[t], bars[t - 1]);
        atr /= double(p);
        double finalUpper = 0;
        double finalLower = 0;
        bool trendUp = true;
        for (int64_t t = p; t < n; ++t) {
            if (t > p)
                atr = (oscillatorTrueRange(bars[t], bars[t - 1]) + atr * double(p - 1)) / double(p);
            const double mid = (bars[t].high + bars[t].low) * 0.5;
            const double basicUpper = mid + m * atr;
            const double basicLower = mid - m * atr;
            // There is no earlier band to compare with, so the raw bands are taken and the trend
            // is assumed to be up.
            if (t == p) {
                finalUpper = basicUpper;
                finalLower = basicLower;
                up[size_t(t)] = finalLower;
                continue;
            }
            const double c1 = bars[t - 1].close;
            const double c = bars[t].close;
            // The upper band can only fall while the previous close stays at or below it. From
            // 110, a raw 112 is ignored after a close of 108 and a raw 109 is taken, but a close
            // of 111 resets the band to the raw value. The lower band mirrors this.
            if (finalUpper > basicUpper || finalUpper < c1)
                finalUpper = basicUpper;
            if (finalLower < basicLower || finalLower > c1)
                finalLower = basicLower;
            // Decided against the current close after both bands have moved; a close exactly on
            // the band keeps the trend. The line of the other direction stays NaN on this bar.
            if (trendUp) {
                trendUp = !(finalLower > c);
            } else {
                trendUp = finalUpper < c;
            }
            (trendUp ? up : down)[size_t(t)] = trendUp ? finalLower : finalUpper;
        }
    }
    out.ownPane = false;
    out.fixedRange = false;
    out.subgraphs = {builtinLine("Up", SubgraphStyle::Line, kTrendUpGreen, 1.6f, std::move(up)),
                     builtinLine("Down", SubgraphStyle::Line, kTrendDownRed, 1.6f, std::move(down))};
    out.levels.clear();
}

std::vector<InputSpec> ParabolicSarStudy::inputs() const
{
    return {builtinRealInput("step", "AF Step", 0.02, 0.001, 0.2, 0.001),
            builtinRealInput("max", "AF Max", 0.2, 0.05, 1.0, 0.05)};
}

void ParabolicSarStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    const double step = std::max(inputValue("step").d, 0.001);
    // Kept at or above step, so capping af can never push it below its starting value.
    const double ceiling = std::max(inputValue("max").d, step);
    const int64_t n = int64_t(barCount(context));
    const Bar* bars = context.bars;
    std::vector<double> sar = builtinNaNs(uint64_t(n));
    if (n >= 2) {
        // The first two closes choose the direction; the stop starts at bar 0's low or high and
        // the extreme point at bar 1's opposite end.
        bool up = bars[1].close >= bars[0].close;
        double level = up ? bars[0].low : bars[0].high;
        double ep = up ? bars[1].high : bars[1].low;
        double af = step;
        for (int64_t i = 1; i < n; ++i) {
            // Moves the stop by the fraction af of its distance to the extreme: level 100, ep 110
            // and af 0.02 give 100.2.
            const double candidate = (ep - level) * af + level;
            if (up) {
                // In an uptrend the stop may not rise above the lows of the two previous bars; at
                // i = 1 there is just one.
                level = std::min(candidate, bars[i - 1].low);
                if (i >= 2)
                    level = std::min(level, bars[i - 2].low);
                // A new extreme speeds up the stop: from 0.02 in steps of 0.02, af reaches a cap
                // of 0.2 after nine of them. This precedes the reversal test, so a reversal on the
                // same bar starts from the updated extreme.
                if (bars[i].high > ep) {
                    ep = bars[i].high;
                    af = std::min(af + step, ceiling);
                }
                if (level > bars[i].low) {
                    up = false;
                    // ep must be read before it is overwritten: the new stop is the extreme of the
                    // trend that just ended, and tracking restarts from this bar's low.
                    level = ep;
                    af = step;
                    ep = bars[i].low;
                }
            } else {
                // The same steps mirrored for a downtrend: held at or above the two previous
                // highs, and reversed once a high passes the stop.
                level = std::max(candidate, bars[i - 1].high);
                if (i >= 2)
                    level = std::max(level, bars[i - 2].high);
                if (bars[i].low < ep) {
                    ep = bars[i].low;
                    af = std::min(af + step, ceiling);
                }
                if (bars[i].high > level) {
                    up = true;
                    level = ep;
                    af = step;
                    ep = bars[i].high;
                }
            }
            sar[size_t(i)] = level;
        }
    }
    out.ownPane = false;
    out.fixedRange = false;
    out.subgraphs = {builtinLine("SAR", SubgraphStyle::Dots, kOscillatorOrange, 2.0f, std::move(sar))};
    out.levels.clear();
}

} // namespace veltrane::studies
