/*
 * Each study rebuilds its lines from bar 0 on every compute, with one value per bar and NaN where
 * a window is not yet full. wilderAtr supplies both the ATR pane and the width of the Keltner
 * bands, while Bollinger takes its width from the deviation of the chosen price source. The two
 * band studies finish in volatilityWriteBands, which gives them the same three-line layout over
 * the price.
 */
#include "studies/VolatilityStudies.h"

#include "studies/BuiltinStudyParts.h"
#include "studies/MovingAverageStudies.h"

#include <cmath>

namespace veltrane::studies {

namespace {

constexpr uint32_t kVolatilityMidColor = 0xFFFF6B35;
constexpr uint32_t kBollingerBandColor = 0xFF3B82F6;
constexpr uint32_t kKeltnerBandColor = 0xFFE0479E;

// The previous close brings gaps into the range: high 12, low 10 and a previous close of 8 give 4,
// not 2. It needs an earlier bar, so callers start at bar 1.
double volatilityTrueRange(const Bar& bar, const Bar& previous)
{
    return std::max({bar.high - bar.low, std::abs(bar.high - previous.close), std::abs(bar.low - previous.close)});
}

// Takes the vectors by value so that callers can move them in; they must not use them afterwards.
// The lines go out in the order middle, upper, lower.
void volatilityWriteBands(StudyOutput& out, const char* midName, uint32_t bandColor, std::vector<double> mid,
                std::vector<double> upper, std::vector<double> lower)
{
    out.clear();
    out.ownPane = false;
    out.subgraphs = {builtinLine(midName, SubgraphStyle::Line, kVolatilityMidColor, 1.3f, std::move(mid)),
                     builtinLine("Upper", SubgraphStyle::Line, bandColor, 1.0f, std::move(upper)),
                     builtinLine("Lower", SubgraphStyle::Line, bandColor, 1.0f, std::move(lower))};
}

} // namespace

std::vector<double> wilderAtr(const Bar* bars, uint64_t count, int64_t period)
{
    std::vector<double> atr = builtinNaNs(count);
    // The seed reads bars 0 to period, so at least period + 1 bars are needed.
    if (period <= 0 || uint64_t(period) >= count)
        return atr;
    const int64_t p = period;
    double value = 0;
    for (int64_t i = 1; i <= p; ++i)
        value += volatilityTrueRange(bars[i], bars[i - 1]);
    value /= double(p);
    atr[size_t(p)] = value;
    for (int64_t i = p + 1; i < int64_t(count); ++i) {
        // Wilder smoothing keeps p - 1 parts of the old value: with p = 14, an ATR of 2.0 and a
        // true range of 5.5 give 31.5 / 14 = 2.25. Each value depends on all earlier ones, so the
        // start of the history has a fading influence.
        value = (value * double(p - 1) + volatilityTrueRange(bars[i], bars[i - 1])) / double(p);
        atr[size_t(i)] = value;
    }
    return atr;
}

std::vector<InputSpec> BollingerStudy::inputs() const
{
    // The keys given here are the ones compute reads back, so a renamed key must change in both
    // places.
    return {builtinIntInput("period", "Period", 20, 2, 200), builtinRealInput("stddev", "Std Dev", 2.0, 0.5, 5.0, 0.5),
            makeSourceInput()};
}

// The mean comes from a sliding sum, but the squares are summed afresh for each window around its
// own mean, so the work grows with bars times period.
void BollingerStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    const int64_t n = builtinPeriod(*this, "period", 2);
    const double m = inputValue("stddev").d;
    const PriceSource source = inputValue("source").source;
    const int64_t count = int64_t(barCount(context));
    // The source values once: the deviation sums read each of them period times.
    std::vector<double> values(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        values[size_t(i)] = barValue(context.bars[i], source);
    const auto x = [&values](int64_t i) { return values[size_t(i)]; };
    std::vector<double> basis = builtinNaNs(uint64_t(count));
    std::vector<double> upper = builtinNaNs(uint64_t(count));
    std::vector<double> lower = builtinNaNs(uint64_t(count));
    double sum = 0;
    for (int64_t i = 0; i < count; ++i) {
        sum += x(i);
        if (i >= n) {
            // A non-finite value spoils only the windows that hold it.
            const double leaving = x(i - n);
            if (std::isfinite(leaving)) {
                sum -= leaving;
            } else {
                // Subtracting a NaN or an infinity would never bring the sum back to a number, so
                // it is rebuilt from the current window, the new bar included. With period 3 and a
                // NaN at bar 5, bars 5 to 7 read NaN and bar 8 starts again from bars 6 to 8.
                sum = 0;
                for (int64_t k = i - n + 1; k <= i; ++k)
                    sum += x(k);
            }
        }
        // Comes after the sum is updated, so warm-up bars still count; with period 20 the first
        // value lands on bar 19.
        if (i + 1 < n)
            continue;
        const double mean = sum / double(n);
        double squares = 0;
        for (int64_t k = i - n + 1; k <= i; ++k)
            squares += (x(k) - mean) * (x(k) - mean);
        // Divides by n, not n - 1. For the values 2 and 4 the mean is 3 and the deviation 1, so a
        // multiplier of 2 puts the bands at 5 and 1.
        const double sd = std::sqrt(squares / double(n));
        basis[size_t(i)] = mean;
        upper[size_t(i)] = mean + m * sd;
        lower[size_t(i)] = mean - m * sd;
    }
    volatilityWriteBands(out, "Basis", kBollingerBandColor, std::move(basis), std::move(upper), std::move(lower));
}

std::vector<InputSpec> KeltnerStudy::inputs() const
{
    return {builtinIntInput("period", "EMA Period", 20, 2, 200), builtinIntInput("atr", "ATR Period", 10, 1, 200),
            builtinRealInput("mult", "Multiplier", 2.0, 0.5, 5.0, 0.5)};
}

// The EMA and ATR periods are independent, so the middle line and the band width can warm up at
// different bars.
void KeltnerStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    const int64_t n = builtinPeriod(*this, "period", 2);
    const int64_t a = builtinPeriod(*this, "atr", 1);
    const double m = inputValue("mult").d;
    const uint64_t count = barCount(context);
    std::vector<double> mid = emaOfClose(context.bars, count, n);
    const std::vector<double> atr = wilderAtr(context.bars, count, a);
    std::vector<double> upper = builtinNaNs(count);
    std::vector<double> lower = builtinNaNs(count);
    for (size_t i = 0; i < size_t(count); ++i) {
        // The bands wait for both values, while the middle line shows wherever the EMA has one.
        if (std::isnan(mid[i]) || std::isnan(atr[i]))
            continue;
        upper[i] = mid[i] + m * atr[i];
        lower[i] = mid[i] - m * atr[i];
    }
    volatilityWriteBands(out, "Mid", kKeltnerBandColor, std::move(mid), std::move(upper), std::move(lower));
}

std::vector<InputSpec> AtrStudy::inputs() const
{
    return {builtinIntInput("period", "Period", 14, 1, 200)};
}

void AtrStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    // A chart with no more bars than the period gets a line of NaN from wilderAtr.
    const int64_t p = builtinPeriod(*this, "period", 1);
    out.clear();
    out.ownPane = true;
    out.subgraphs = {builtinLine("ATR", SubgraphStyle::Line, kVolatilityMidColor, 1.4f,
                               wilderAtr(context.bars, barCount(context), p))};
}

} // namespace veltrane::studies
