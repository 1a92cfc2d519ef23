/*
 * Converts between geographic coordinates and the map, for both the flat Robinson view and the
 * globe, and supplies the map's colours, distances and image sizes. On the flat map, robinsonXY()
 * takes degrees to design space and projectOnView() then applies the view's scale and pan; the
 * globe is projected straight to the view. unprojectOnView() reverses both, so a change to one
 * direction must be matched in the other. The risk and tone colours start from the current theme's
 * land colour, so colours computed under one theme do not suit the other.
 */
#include "panels/worldmap/MapProjection.h"

#include "ui/UiPalette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace veltrane {
namespace {

// Robinson's table at 5 degree steps: parallel length and distance from the equator.
constexpr std::array<RobinsonRow, 19> kRobinsonTableRows{{
    {1.0000, 0.0000}, {0.9986, 0.0620}, {0.9954, 0.1240}, {0.9900, 0.1860}, {0.9822, 0.2480},
    {0.9730, 0.3100}, {0.9600, 0.3720}, {0.9427, 0.4340}, {0.9216, 0.4958}, {0.8962, 0.5571},
    {0.8679, 0.6176}, {0.8350, 0.6769}, {0.7986, 0.7346}, {0.7597, 0.7903}, {0.7186, 0.8435},
    {0.6732, 0.8936}, {0.6213, 0.9394}, {0.5722, 0.9761}, {0.5322, 1.0000},
}};

constexpr double kRobinsonX = 0.8487;
constexpr double kRobinsonY = 1.3523;
constexpr double kProjectionDegToRad = std::numbers::pi / 180.0;

// At t = 0 this gives the base and at t = 1 the target, with fractions cut off; t must lie between
// 0 and 1. The base's own alpha is ignored in favour of the one passed in.
QRgb blendTowardRgb(const QColor& base, int r, int g, int b, double t, int alpha)
{
    const auto channel = [t](int from, int to) { return int(from + (to - from) * t); };
    return qRgba(channel(base.red(), r), channel(base.green(), g), channel(base.blue(), b), alpha);
}

MapPalette darkMapPalette()
{
    // The outline, graticule and border colours carry their own alpha, so they tint what lies
    // beneath instead of covering it. The land colour is opaque and is also the starting point of
    // riskColor() and toneColor().
    MapPalette p;
    p.land = QColor(26, 28, 32);
    p.oceanPole = QColor(6, 8, 12);
    p.oceanEquator = QColor(13, 17, 26);
    p.globeRim = QColor(6, 9, 16);
    p.globeCentre = QColor(16, 22, 28);
    p.outline = QColor(0x3a, 0x40, 0x4a, 64);
    p.graticule = QColor(0x6a, 0x72, 0x7e, 20);
    p.globeGraticule = QColor(0x6a, 0x72, 0x7e, 28);
    p.border = QColor(0xc8, 0xca, 0xd0, 120);
    p.twilight = QColor(0x18, 0x12, 0x2a);
    p.night = QColor(0x02, 0x06, 0x14);
    p.nightAlphaScale = 255;
    p.glow = true;
    return p;
}

MapPalette lightMapPalette()
{
    MapPalette p;
    p.land = QColor(233, 230, 224);
    p.oceanPole = QColor(176, 190, 208);
    p.oceanEquator = QColor(202, 214, 228);
    p.globeRim = QColor(176, 190, 208);
    p.globeCentre = QColor(202, 214, 228);
    p.outline = QColor(0x6a, 0x74, 0x86, 102);
    p.graticule = QColor(0x5a, 0x64, 0x74, 48);
    p.globeGraticule = QColor(0x5a, 0x64, 0x74, 60);
    p.border = QColor(0x60, 0x68, 0x74, 190);
    p.twilight = QColor(0x5c, 0x60, 0x7e);
    p.night = QColor(0x46, 0x50, 0x68);
    p.nightAlphaScale = 86;
    p.glow = false;
    return p;
}

} // namespace

RobinsonRow robinsonRow(double absLatitude)
{
    // Latitude 47 gives t = 9.4, so row 9 (45 degrees) and row 10 (50 degrees) are mixed at 0.4: x
    // is about 0.8849 and y is 0.5813.
    const double t = std::clamp(std::fabs(absLatitude), 0.0, 90.0) / 5.0;
    const int i = int(std::floor(t));
    // The last row has no successor to mix with, so 90 degrees returns it directly.
    if (i >= 18)
        return kRobinsonTableRows[18];
    const double f = t - i;
    const RobinsonRow& a = kRobinsonTableRows[std::size_t(i)];
    const RobinsonRow& b = kRobinsonTableRows[std::size_t(i + 1)];
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
}

RobinsonPoint robinsonXY(double lat, double lon)
{
    // This must come before the table lookup, where a NaN would be turned into an index. The
    // result is the map's centre, which looks like a real place, so callers that care must test
    // their input first, as projectOnView() does.
    if (!std::isfinite(lat) || !std::isfinite(lon))
        return {1800.0f, 900.0f};
    const RobinsonRow row = robinsonRow(std::fabs(lat));
    const double sign = lat < 0.0 ? -1.0 : 1.0;
    const double x = lon * kProjectionDegToRad * (row.x * kRobinsonX) * kRobinsonScale + 1800.0;
    // Design space grows downward from the top, so the north is subtracted from the equator's 900.
    // The table covers one hemisphere and the sign supplies the other.
    const double y = 900.0 - row.y * kRobinsonY * sign * kRobinsonScale;
    return {float(x), float(y)};
}

double flatScaleOf(const MapViewport& view)
{
    // At zoom 1 the 3600 units span the view's width: a view 1800 wide has scale 0.5. The fallback
    // keeps the scale from being zero when the view has no width.
    return view.width > 0 ? view.width * view.flatZoom / 3600.0 : 1.0;
}

double globeRadiusOf(const MapViewport& view)
{
    // A view of 1000 by 800 at zoom 1 gives a radius of 336. The floor of 1 matters to
    // unprojectOnView(), which divides by this.
    return std::max(1.0, std::min(view.width, view.height) * 0.42 * view.globeZoom);
}

bool projectOnView(const MapViewport& view, double lon, double lat, float& x, float& y)
{
    if (view.globe) {
        const double r = globeRadiusOf(view);
        const double cx = view.width * 0.5;
        // The globe is centred below the top bar, not in the whole view; unprojectOnView() must
        // use the same centre.
        const double cy = (view.height + kMapTopBarHeight) * 0.5;
        const double phi0 = view.centerLat * kProjectionDegToRad;
        const double phi = lat * kProjectionDegToRad;
        const double dLambda = (lon - view.centerLon) * kProjectionDegToRad;
        const double cosC = std::cos(phi0) * std::cos(phi) * std::cos(dLambda) + std::sin(phi0) * std::sin(phi);
        // cosC is the cosine of the angle from the view's centre, so a negative value lies on the
        // far side. A NaN coordinate fails this test too and ends up off the map.
        if (cosC >= 0.0) {
            const double px = cx + r * std::cos(phi) * std::sin(dLambda);
            const double py = cy - r * (std::cos(phi0) * std::sin(phi) - std::sin(phi0) * std::cos(phi) * std::cos(dLambda));
            if (std::isfinite(px) && std::isfinite(py)) {
                x = float(px);
                y = float(py);
                return true;
            }
        }
        x = y = kOffMapCoordinate;
        return false;
    }
    // A non-finite vertex would otherwise land on the map's centre and draw a spoke to it.
    if (!std::isfinite(lon) || !std::isfinite(lat)) {
        x = y = kOffMapCoordinate;
        return false;
    }
    const double s = flatScaleOf(view);
    const RobinsonPoint p = robinsonXY(lat, lon);
    x = float(p.x * s + view.panX);
    y = float(p.y * s + view.panY);
    return true;
}

void unprojectOnView(const MapViewport& view, float x, float y, double& lon, double& lat)
{
    if (view.globe) {
        const double r = globeRadiusOf(view);
        const double u = (x - view.width * 0.5) / r;
        const double v = -(y - (view.height + kMapTopBarHeight) * 0.5) / r;
        // Outside the disc there is no place to report, so both results are set to 1e9, far out of
        // range, for the caller to recognise.
        if (u * u + v * v > 1.0) {
            lon = lat = 1e9;
            return;
        }
        const double phi0 = view.centerLat * kProjectionDegToRad;
        const double lambda0 = view.centerLon * kProjectionDegToRad;
        const double rho = std::sqrt(u * u + v * v);
        double c = 0.0;
        double phi = phi0;
        // At the very centre the division by rho would fail; the defaults give the centre's own
        // latitude, and atan2 adds nothing to its longitude.
        if (rho >= 1e-9) {
            c = std::asin(std::min(rho, 1.0));
            phi = std::asin(std::clamp(std::cos(c) * std::sin(phi0) + v * std::sin(c) * std::cos(phi0) / rho, -1.0, 1.0));
        }
        double lonDeg = (lambda0 + std::atan2(u * std::sin(c), rho * std::cos(phi0) * std::cos(c)
                                                                   - v * std::sin(phi0) * std::sin(c)))
                        / kProjectionDegToRad;
        // The offset can carry the sum past the antimeridian: centre 170 plus 30 gives 200, which
        // becomes -160.
        while (lonDeg > 180.0)
            lonDeg -= 360.0;
        while (lonDeg < -180.0)
            lonDeg += 360.0;
        lon = lonDeg;
        lat = phi / kProjectionDegToRad;
        return;
    }
    const double s = view.width * view.flatZoom / 3600.0;
    // Written as a negation so that a NaN scale is caught along with zero and negative ones.
    if (!(s > 0.0)) {
        lon = lat = 0.0;
        return;
    }
    const double yHat = (900.0 - (y - view.panY) / s) / kRobinsonScale;
    const double n = std::clamp(std::fabs(yHat) / kRobinsonY, 0.0, 1.0);
    double magnitude = 90.0;
    for (int i = 0; i < 18; ++i) {
        const double y0 = kRobinsonTableRows[std::size_t(i)].y;
        const double y1 = kRobinsonTableRows[std::size_t(i + 1)].y;
        // Inverts robinsonRow() by finding the first row at or beyond n: 0.5813 falls between
        // 0.5571 and 0.6176, a fraction of 0.4 past row 9, which gives 47 degrees. This needs the
        // table's y column to keep rising to 1.
        if (n <= y1) {
            const double fraction = y1 == y0 ? 0.0 : (n - y0) / (y1 - y0);
            magnitude = 5.0 * (i + fraction);
            break;
        }
    }
    lat = yHat < 0.0 ? -magnitude : magnitude;
    const double rowX = robinsonRow(std::fabs(lat)).x;
    // The parallel's length depends on latitude, so latitude has to be solved first. Longitude is
    // not limited: a point beside the map comes back beyond 180, while one above or below it stops
    // at 90 degrees of latitude.
    lon = rowX <= 1e-6 ? 0.0 : ((x - view.panX) / s - 1800.0) / kRobinsonScale / (rowX * kRobinsonX) / kProjectionDegToRad;
}

double greatCircleKm(double lat1, double lon1, double lat2, double lon2)
{
    const double dLat = (lat2 - lat1) * kProjectionDegToRad;
    const double dLon = (lon2 - lon1) * kProjectionDegToRad;
    const double h = std::pow(std::sin(dLat / 2.0), 2)
                     + std::cos(lat1 * kProjectionDegToRad) * std::cos(lat2 * kProjectionDegToRad) * std::pow(std::sin(dLon / 2.0), 2);
    // 12742 is twice the 6371 km radius used in withinKm(); the two must agree or its shortcut
    // could reject places in range. The min() keeps rounding near opposite points from pushing
    // asin out of its domain.
    return 12742.0 * std::asin(std::min(std::sqrt(h), 1.0));
}

// The cheap latitude test spares the trigonometry for most distant pairs: 10 degrees is about 1112
// km, so a 500 km limit fails at once. The limit itself is excluded, and a limit of zero or less
// is never met.
bool withinKm(double lat1, double lon1, double lat2, double lon2, double km)
{
    // No path between two latitudes is shorter than the meridian's arc between them.
    if (std::fabs(lat2 - lat1) * kProjectionDegToRad * 6371.0 >= km)
        return false;
    return greatCircleKm(lat1, lon1, lat2, lon2) < km;
}

const MapPalette& mapPalette()
{
    // Both palettes are built once and live until the program ends, so the reference stays valid,
    // but the theme is asked for on every call and a held reference does not follow a change.
    static const MapPalette dark = darkMapPalette();
    static const MapPalette light = lightMapPalette();
    return isLightTheme() ? light : dark;
}

QRgb riskColor(double value)
{
    const QColor& base = mapPalette().land;
    // The negated test sends NaN the same way as negative values, to plain land.
    if (!(value >= 0.0))
        return qRgba(base.red(), base.green(), base.blue(), 240);
    const double b = std::clamp(value, 0.0, 1.0);
    const int alpha = std::min(255, int(b * 15.0 + 240.0));
    if (b < 0.18)
        return qRgba(base.red(), base.green(), base.blue(), alpha);
    // Two ramps meet at 0.62 in the same colour, (120, 52, 46), so there is no jump between them.
    // A value of 0.4 is halfway along the first, with alpha 246.
    if (b < 0.62)
        return blendTowardRgb(base, 120, 52, 46, (b - 0.18) / 0.44, alpha);
    const double t = (b - 0.62) / 0.38;
    return qRgba(int(120 + 119 * t), int(52 + 16 * t), int(46 + 22 * t), alpha);
}

QRgb toneColor(double value)
{
    const QColor& base = mapPalette().land;
    // NaN reads as no tone.
    const double c = std::isnan(value) ? 0.0 : std::clamp(value, -1.0, 1.0);
    // Weak tones within 0.06 of zero show as land. Beyond that the strength is rescaled to start
    // from 0, so colour fades in without a step: 0.53 gives t = 0.5, toward blue if positive and
    // red if negative.
    if (std::fabs(c) < 0.06)
        return qRgba(base.red(), base.green(), base.blue(), 240);
    const double t = std::clamp((std::fabs(c) - 0.06) / 0.94, 0.0, 1.0);
    const int alpha = std::min(255, int(std::fabs(c) * 15.0 + 240.0));
    return c > 0.0 ? blendTowardRgb(base, 59, 130, 246, t, alpha) : blendTowardRgb(base, 239, 68, 68, t, alpha);
}

QString formatPercent(double value)
{
    // Only an exact zero becomes a dash; 0.01 still prints as 0.0%. The value is already a
    // percentage and is not multiplied by 100.
    if (value == 0.0)
        return QStringLiteral("—");
    return QStringLiteral("%1%").arg(value, 0, 'f', 1);
}

QSize viewPixelSize(const MapViewport& view)
{
    // Each side is at least one pixel, since a QImage of zero width or height is null and cannot
    // be painted on.
    return QSize(std::max(1, int(std::lround(view.width * view.pixelRatio))),
                 std::max(1, int(std::lround(view.height * view.pixelRatio))));
}

QImage viewImage(const MapViewport& view, QImage::Format format)
{
    // The pixels start uninitialised, so the caller has to fill or overwrite all of them. With the
    // ratio set, a QPainter on the image works in the view's own units rather than in device
    // pixels.
    QImage image(viewPixelSize(view), format);
    image.setDevicePixelRatio(view.pixelRatio);
    return image;
}

} // namespace veltrane
