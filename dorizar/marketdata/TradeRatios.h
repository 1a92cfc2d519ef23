// The ratios every statistics view shows of a set of round trips. A figure without
// samples is NaN (shown as a dash), except the win rate, which reads 0. Pure.
#pragma once

#include <cmath>
#include <limits>
#include <utility>

namespace veltrane {

// Winners in percent of the decided round trips; scratches are left out.
inline double winRatePercent(int winners, int losers)
{
    const int decided = winners + losers;
    return decided < 1 ? 0.0 : winners * 100.0 / decided;
}

inline double averageRMultiple(double rSum, int rCount)
{
    return rCount < 1 ? std::numeric_limits<double>::quiet_NaN() : rSum / rCount;
}

// (winning sum / loss sum, loss sum); the factor is NaN without a loss above 1e-9, so a
// set without losing trades is not shown as a number.
inline std::pair<double, double> profitFactorOf(double winSum, double lossSum)
{
    if (lossSum > 1e-9)
        return {winSum / lossSum, lossSum};
    return {std::numeric_limits<double>::quiet_NaN(), lossSum};
}

} // namespace veltrane
