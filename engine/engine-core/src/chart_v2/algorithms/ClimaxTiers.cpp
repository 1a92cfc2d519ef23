/*
 * Turns successive buy and sell volumes into an RSI of their running difference, and maps an RSI
 * to a tier from 0 to 6.
 */
#include "veltrane/core/chart_v2/algorithms/ClimaxTiers.h"

namespace veltrane::core::chart_v2 {

namespace {

constexpr double kSmoothing = 1.0 / static_cast<double>(kClimaxRsiPeriod);

double rsiOf(double averageGain, double averageLoss) {
    if (averageLoss == 0.0) return averageGain == 0.0 ? 50.0 : 100.0;
    // Gain 3 and loss 1 give 100 - 100 / 4 = 75, which is tier 1 because the tier bounds are
    // strict.
    return 100.0 - 100.0 / (averageGain / averageLoss + 1.0);
}

}  // namespace

uint8_t climaxTier(std::optional<double> rsi) {
    if (!rsi) return 0;
    const double v = *rsi;
    if (v > 80.0) return 3;
    if (v > 75.0) return 2;
    if (v > 70.0) return 1;
    if (v < 20.0) return 6;
    if (v < 25.0) return 5;
    if (v < 30.0) return 4;
    return 0;  // NaN lands here too
}

std::optional<double> CvdRsi::next(double buyVolume, double sellVolume) {
    const std::size_t i = index_++;
    const double previous = cvd_;
    cvd_ += buyVolume - sellVolume;
    if (i == 0) return std::nullopt;

    const double change = cvd_ - previous;
    const double gain = change > 0.0 ? change : 0.0;
    const double loss = change < 0.0 ? -change : 0.0;
    // Until the period is full, gain_ and loss_ hold plain sums, not averages.
    if (i < kClimaxRsiPeriod) {
        gain_ += gain;
        loss_ += loss;
        return std::nullopt;
    }
    // The first result comes on call kClimaxRsiPeriod + 1, since the first call has no change to
    // count.
    if (i == kClimaxRsiPeriod) {
        gain_ = (gain_ + gain) * kSmoothing;
        loss_ = (loss_ + loss) * kSmoothing;
    } else {
        // From here each average moves 1/kClimaxRsiPeriod of the way to the new value.
        gain_ += (gain - gain_) * kSmoothing;
        loss_ += (loss - loss_) * kSmoothing;
    }
    return rsiOf(gain_, loss_);
}

}  // namespace veltrane::core::chart_v2
