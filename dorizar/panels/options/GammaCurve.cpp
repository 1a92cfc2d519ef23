/*
 * Turns the first horizon of a gamma projection into a piecewise-linear curve over spot and
 * integrates it to get the hedging a price move implies. Building checks the grid's shape, and
 * each read goes through the usability test again, because the two lists are public and can be
 * filled by hand. Refusals come back as an empty curve or as NaN, so callers test the result
 * instead of catching errors.
 */
#include "panels/options/GammaCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

bool GammaCurve::usable() const
{
    if (spot.size() < 2 || gammaPerPoint.size() != spot.size())
        return false;
    // The tape reads between neighbouring points: a grid out of order or a value that is
    // not a number would hedge nonsense.
    for (qsizetype i = 0; i < spot.size(); ++i) {
        if (!std::isfinite(spot.at(i)) || spot.at(i) <= 0 || !std::isfinite(gammaPerPoint.at(i)))
            return false;
        if (i > 0 && spot.at(i) <= spot.at(i - 1))
            return false;
    }
    return true;
}

GammaCurve GammaCurve::fromProjection(const GexProjection& projection)
{
    if (!projection.present || projection.horizonsMin.isEmpty() || projection.horizonsMin.first() != 0
        || projection.netGex.isEmpty())
        return {};
    const QList<double>& axis = projection.spotAxis;
    const QList<double>& gex = projection.netGex.first();
    if (axis.size() != gex.size() || axis.size() < 2)
        return {};
    GammaCurve curve;
    curve.spot.reserve(axis.size());
    curve.gammaPerPoint.reserve(axis.size());
    for (qsizetype i = 0; i < axis.size(); ++i) {
        const double x = axis[i];
        // NaN fails both tests too, so a grid with an unreadable spot is no grid.
        if (!(x > 0.0) || (i > 0 && !(x > axis[i - 1])) || !std::isfinite(x))
            return {};
        curve.spot.append(x);
        // Dividing by spot squared gives the per-point figure: 5e9 at spot 5000 becomes 200. The
        // gamma value itself is not tested here; a NaN or infinity is copied and later makes
        // usable() false.
        curve.gammaPerPoint.append(gex[i] / (x * x));
    }
    curve.flip = projection.flip.isEmpty() ? 0.0 : projection.flip.first();
    return curve;
}

double GammaCurve::valueAt(double x) const
{
    const qsizetype n = spot.size();
    if (!usable() || !(x >= spot.first() && x <= spot.last()))
        return std::numeric_limits<double>::quiet_NaN();
    // The scan stops at the last interval, so x equal to the final spot still has a right-hand
    // neighbour to interpolate with.
    qsizetype i = 0;
    while (i < n - 2 && x > spot[i + 1])
        ++i;
    const double g0 = gammaPerPoint[i];
    const double g1 = gammaPerPoint[i + 1];
    return g0 + (g1 - g0) * (x - spot[i]) / (spot[i + 1] - spot[i]);
}

double GammaCurve::hedgeFlow(double a, double b) const
{
    const double ga = valueAt(a);
    const double gb = valueAt(b);
    if (!std::isfinite(ga) || !std::isfinite(gb))
        return std::numeric_limits<double>::quiet_NaN();
    if (a == b)
        return 0.0;
    // Integrates from the lower to the higher price by trapezoids split at every grid point
    // strictly between them, which is exact for a piecewise-linear curve. The sign comes last:
    // with gamma 100 at 5000 and 200 at 5010, the area is 1500, so going up returns -1500 and
    // coming back +1500.
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    double prev = lo;
    double gPrev = a < b ? ga : gb;
    double sum = 0.0;
    for (qsizetype i = 0; i < spot.size(); ++i) {
        const double s = spot[i];
        if (s <= lo)
            continue;
        if (s >= hi)
            break;
        sum += (gammaPerPoint[i] + gPrev) * (s - prev) / 2.0;
        prev = s;
        gPrev = gammaPerPoint[i];
    }
    sum += ((a < b ? gb : ga) + gPrev) * (hi - prev) / 2.0;
    return b > a ? -sum : sum;
}

} // namespace veltrane
