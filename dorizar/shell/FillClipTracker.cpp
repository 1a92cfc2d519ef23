#include "shell/FillClipTracker.h"

#include <cmath>
#include <limits>

namespace veltrane {

bool marginalFill(double previousQuantity, double previousAverage, double newQuantity, double newAverage,
                  int* quantity, double* price)
{
    // A NaN passes every "≤ 0" test below, so unreadable figures are refused first.
    if (!std::isfinite(previousQuantity) || !std::isfinite(previousAverage) || !std::isfinite(newQuantity)
        || !std::isfinite(newAverage))
        return false;
    const double added = newQuantity - previousQuantity;
    if (added <= 0 || newAverage <= 0)
        return false;
    double clipPrice = newAverage;
    if (previousQuantity > 0 && previousAverage > 0)
        clipPrice = (newQuantity * newAverage - previousQuantity * previousAverage) / added;
    if (!std::isfinite(clipPrice) || clipPrice <= 0)
        return false;
    constexpr double kMaxQuantity = std::numeric_limits<int>::max();
    // Whole units between the two totals, each rounded: rises below a unit add up, and
    // the booked units follow the total rather than the rounding of every rise.
    const double rounded = std::round(newQuantity) - std::round(previousQuantity);
    if (quantity)
        *quantity = rounded >= kMaxQuantity ? std::numeric_limits<int>::max() : int(rounded);
    if (price)
        *price = clipPrice;
    return true;
}

FillClip FillClipTracker::update(const QString& orderId, double cumulativeQuantity, double averagePrice)
{
    if (orderId.isEmpty())
        return {};
    CumulativeReport& last = reports[orderId];
    FillClip clip;
    if (!marginalFill(last.quantity, last.average, cumulativeQuantity, averagePrice, &clip.quantity, &clip.price)
        || clip.quantity <= 0)
        return {};
    last = {cumulativeQuantity, averagePrice};
    return clip;
}

void FillClipTracker::forget(const QString& orderId)
{
    reports.remove(orderId);
}

} // namespace veltrane
