/*
 * Converts open P&L in money into price levels, refusing any input that would divide by zero or
 * carry a NaN into a chart.
 */
#include "journal/TradeExcursions.h"

#include <cmath>

namespace veltrane {

bool excursionPrices(double entry, double mfeDollars, double maeDollars, double quantity, double pointValue,
                     bool isLong, double* mfePrice, double* maePrice)
{
    if (!std::isfinite(entry) || !std::isfinite(mfeDollars) || !std::isfinite(maeDollars) || !std::isfinite(quantity)
        || !std::isfinite(pointValue) || !(entry > 0) || !(quantity > 0) || !(pointValue > 0))
        return false;
    if (mfeDollars == 0 && maeDollars == 0)
        return false;
    // Long 2 at 50 a point from 100: perPoint is 100, so +500 marks 105 and -200 marks 98. A short
    // has -100, so +500 marks 95.
    const double perPoint = (isLong ? 1.0 : -1.0) * quantity * pointValue;
    // Either output may be null when the caller needs just the other.
    if (mfePrice)
        *mfePrice = entry + mfeDollars / perPoint;
    if (maePrice)
        *maePrice = entry + maeDollars / perPoint;
    return true;
}

} // namespace veltrane
