// Small pieces of the ladder frame: money texts and a position's points.
#include "dom/DomV2Window.h"
#include "marketdata/PriceFormat.h"
#include "ui/dense/DenseFormats.h"

#include "dom/DomHeaderStrip.h"

#include "ui/ArgbColor.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

// Formats dollar amounts with or without a sign, and turns a position into points rounded to the
// decimals its text will show.
QString signedDollarText(double amount)
{
    return dense::moneyText(amount, {2, true});
}

QString dollarText(double amount)
{
    return dense::moneyText(std::abs(amount));
}

double positionPoints(double qty, double avg, double last, double tick)
{
    // Written as a negation so that NaN is caught along with zero and negative prices.
    if (!(last > 0))
        return 0;
    // A short works through its negative qty: -2 from 100.50 to 100.25 gives +0.5.
    const double raw = qty * (last - avg);
    const double scale = std::pow(10.0, priceDecimals(raw, tick));
    const double rounded = std::round(raw * scale) / scale;
    // Turns -0.0 into 0.0, which "%+" would otherwise print with a minus.
    return rounded == 0 ? 0.0 : rounded;
}

QString positionPointsText(double points, double tick)
{
    return QString::asprintf("%+.*fpt", priceDecimals(points, tick), points);
}

} // namespace veltrane
