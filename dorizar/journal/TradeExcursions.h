// A trade's best and worst open P&L as the two prices a chart marks them at.
#pragma once

namespace veltrane {

// MFE and MAE, in money, as prices: entry + dollars / (quantity x point value), the
// points turned for a short. False, with both outputs left as they were, when nothing was
// captured (both 0), for no entry price, no quantity, no point value or an unreadable number.
bool excursionPrices(double entry, double mfeDollars, double maeDollars, double quantity, double pointValue,
                     bool isLong, double* mfePrice, double* maePrice);

} // namespace veltrane
