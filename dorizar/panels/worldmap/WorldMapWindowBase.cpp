/*
 * Colours the world map's countries and ocean and paints the globe view. A mode change rebuilds
 * the per-country tones and marks the flat picture dirty; rebuildBasePicture turns tones and
 * palette into a scene of ocean bands and opaque fills on top of the shared outline geometry. The
 * globe does not use that scene: it goes straight to the painter and cuts each ring at the
 * horizon. Both views take their fills from countryFillColor, so they agree on a country's tone.
 * Fills are matched to countries by index, so they must be built from the same vector that is
 * drawn.
 */
#include "panels/worldmap/WorldMapWindow.h"

#include "marketdata/PanelDataFetcher.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace veltrane {
namespace {

constexpr double kBaseDegToRad = std::numbers::pi / 180.0;
// Count times height is 1800, the span oceanBandColour divides by, so these two and that literal
// have to change together.
constexpr int kBaseBandCount = 72;
constexpr double kBaseBandHeight = 25.0;
constexpr int kHorizonBisectionSteps = 16;

struct IndexCountry {
    const char* symbol;
    const char* iso2;
};

constexpr IndexCountry kEquityIndexCountries[] = {
    {"SPX", "US"}, {"FTSE", "GB"}, {"DAX", "DE"}, {"CAC", "FR"}, {"SMI", "CH"},
    {"N225", "JP"}, {"HSI", "HK"}, {"SHCOMP", "CN"}, {"KOSPI", "KR"}, {"NIFTY", "IN"},
};

constexpr IndexCountry kCurrencyCountries[] = {
    {"USD", "US"}, {"GBP", "GB"}, {"JPY", "JP"}, {"CHF", "CH"}, {"AUD", "AU"}, {"CAD", "CA"}, {"NZD", "NZ"},
    {"EUR", "DE"}, {"EUR", "FR"}, {"EUR", "IT"}, {"EUR", "ES"}, {"EUR", "NL"}, {"EUR", "BE"}, {"EUR", "AT"},
    {"EUR", "PT"}, {"EUR", "IE"}, {"EUR", "FI"}, {"EUR", "GR"}, {"EUR", "SK"}, {"EUR", "SI"}, {"EUR", "LT"},
    {"EUR", "LV"}, {"EUR", "EE"}, {"EUR", "LU"}, {"EUR", "CY"}, {"EUR", "MT"}, {"EUR", "HR"},
};

QPointF baseSpacePoint(double lat, double lon)
{
    const RobinsonPoint p = robinsonXY(lat, lon);
    return {p.x, p.y};
}

QColor oceanBandColour(const MapPalette& palette, int band)
{
    const double top = kBaseBandHeight * band;
    const double middle = (top + top + kBaseBandHeight) / 2.0;
    // g is near 0 at the top and bottom bands and near 1 in the middle. Band 0 has its middle at
    // 12.5, giving g = 0.014, almost the pole colour; band 36 at 912.5 gives 0.986, almost the
    // equator colour.
    const double g = std::clamp(1.0 - std::fabs(middle / 1800.0 - 0.5) * 2.0, 0.0, 1.0);
    const auto channel = [g](int pole, int equator) { return pole + int((equator - pole) * g); };
    return QColor(channel(palette.oceanPole.red(), palette.oceanEquator.red()),
                  channel(palette.oceanPole.green(), palette.oceanEquator.green()),
                  channel(palette.oceanPole.blue(), palette.oceanEquator.blue()));
}

int oceanBandAt(double baseY)
{
    // The clamp matters at the bottom edge: baseY 1800 divides to 72, one past the last band, and
    // becomes 71.
    return std::clamp(int(baseY / kBaseBandHeight), 0, kBaseBandCount - 1);
}

// A country's fill composited over the ocean under it. Anti-aliased translucent fills
// are about three times slower than opaque ones on the raster engine, and at alpha 240
// and above the ocean shows through by less than two levels per channel.
QColor overOcean(QRgb fill, const QColor& ocean)
{
    const int a = qAlpha(fill);
    // Adding 127 rounds to nearest instead of down. With a = 240, top 200 and under 25 the sum is
    // 48375, or 189.7 after division, and the result is 190.
    const auto mix = [a](int top, int under) { return (top * a + under * (255 - a) + 127) / 255; };
    return QColor(mix(qRed(fill), ocean.red()), mix(qGreen(fill), ocean.green()), mix(qBlue(fill), ocean.blue()));
}

QPen basePen(const QColor& colour, double width)
{
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

} // namespace

void WorldMapWindow::rebuildBasePicture()
{
    // The geometry comes with the outlines; a recording only takes the colours.
    basePictureDirty = false;
    // Without outlines there is nothing to draw, so the old picture is dropped. The dirty flag is
    // already cleared, so the arrival of geometry has to set it again.
    if (!flatGeometry_) {
        basePicture.reset();
        return;
    }
    const MapPalette& palette = mapPalette();
    auto scene = std::make_shared<FlatMapScene>();
    scene->geometry = flatGeometry_;
    for (int c = 0; c < kBaseBandCount; ++c)
        scene->bandColours.push_back(oceanBandColour(palette, c));
    scene->outline = palette.outline;
    scene->graticule = palette.graticule;
    scene->border = palette.border;
    scene->countryFills.reserve(countriesFine.size());
    for (const CountryShape& country : countriesFine) {
        // Each country gets one ocean colour, taken at the middle latitude of its bounding box.
        // Longitude 0 will do because in the Robinson projection y depends on latitude alone.
        const QColor ocean = oceanBandColour(palette, oceanBandAt(baseSpacePoint((country.minLat + country.maxLat) / 2.0, 0.0).y()));
        scene->countryFills.push_back(overOcean(countryFillColor(country.iso2.toUpper()), ocean));
    }
    // The scene is filled completely before it replaces the old one, so basePicture never points
    // to a half-built scene. The counter goes up only for finished builds.
    basePicture = std::move(scene);
    ++pictureRebuilds_;
}

void WorldMapWindow::drawGlobeCountries(QPainter& canvas)
{
    chooseGlobeGeometry();
    // The coarse outlines also stand in when the zoom asks for fine ones that are not loaded. The
    // fills come from whichever list was chosen, which keeps the indices aligned.
    const std::vector<CountryShape>& countries =
        globeFineGeometry && !countriesFine.empty() ? countriesFine : countriesCoarse;
    paintGlobeCountries(canvas, viewport(), countries, globeFills(countries), mapPalette());
}

std::vector<QRgb> WorldMapWindow::globeFills(const std::vector<CountryShape>& countries) const
{
    std::vector<QRgb> fills;
    fills.reserve(countries.size());
    for (const CountryShape& country : countries)
        fills.push_back(countryFillColor(country.iso2.toUpper()));
    return fills;
}

void paintGlobeCountries(QPainter& canvas, const MapViewport& view, const std::vector<CountryShape>& countries,
                         const std::vector<QRgb>& fills, const MapPalette& palette)
{
    const auto project = [&view](double lon, double lat, float& x, float& y) {
        return projectOnView(view, lon, lat, x, y);
    };
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);

    const auto visibleAt = [&project](double lon, double lat) {
        float x = 0.0f;
        float y = 0.0f;
        return project(lon, lat, x, y);
    };
    // Joins samples into a polyline and lifts the pen at hidden ones, so a line that goes behind
    // the globe resumes with a new moveTo and no chord crosses the disc. It ends at the last
    // visible sample, without the horizon search the country rings get.
    const auto sampledLine = [&project](QPainterPath& path, int count, auto pointAt) {
        bool penDown = false;
        for (int i = 0; i < count; ++i) {
            const GeoPoint p = pointAt(i);
            float x = 0.0f;
            float y = 0.0f;
            if (!project(p.lon, p.lat, x, y)) {
                penDown = false;
                continue;
            }
            if (penDown)
                path.lineTo(x, y);
            else
                path.moveTo(x, y);
            penDown = true;
        }
    };
    for (int lon = -180; lon <= 180; lon += 30) {
        QPainterPath meridian;
        // 91 samples from pole to pole put one every 2 degrees; i = 45 is the equator. The
        // parallels use the same spacing with 181.
        sampledLine(meridian, 91, [lon](int i) { return GeoPoint{double(lon), i / 90.0 * 180.0 - 90.0}; });
        canvas.strokePath(meridian, basePen(palette.globeGraticule, 0.6));
    }
    for (int lat = -60; lat <= 60; lat += 30) {
        QPainterPath parallel;
        sampledLine(parallel, 181, [lat](int i) { return GeoPoint{i / 180.0 * 360.0 - 180.0, double(lat)}; });
        canvas.strokePath(parallel, basePen(palette.globeGraticule, 0.6));
    }

    const double radius = globeRadiusOf(view);
    // Largest angle from the globe's centre point that can still fall inside the view, measured to
    // a corner. An 800 x 600 view has a half diagonal of 500, so a radius of 1000 gives asin(0.5),
    // 30 degrees. Once the whole globe fits, the ratio is capped at 1 and the result is 90
    // degrees.
    const double cap = std::asin(std::min(1.0, (std::hypot(double(view.width), double(view.height)) / 2.0) / radius));
    const double lat0 = view.centerLat * kBaseDegToRad;
    const double lon0 = view.centerLon * kBaseDegToRad;

    // Bisects between a visible and a hidden point; returns the visible end at the horizon.
    const auto horizon = [&visibleAt](GeoPoint near, GeoPoint far) {
        for (int step = 0; step < kHorizonBisectionSteps; ++step) {
            const GeoPoint mid{(near.lon + far.lon) / 2.0, (near.lat + far.lat) / 2.0};
            if (visibleAt(mid.lon, mid.lat))
                near = mid;
            else
                far = mid;
        }
        return near;
    };
    const auto screenPoint = [&project](const GeoPoint& p) {
        float x = 0.0f;
        float y = 0.0f;
        project(p.lon, p.lat, x, y);
        return QPointF(x, y);
    };

    const QPen border = basePen(palette.border, 0.9);
    for (std::size_t index = 0; index < countries.size() && index < fills.size(); ++index) {
        const CountryShape& country = countries[index];
        const double lonC = (country.minLon + country.maxLon) / 2.0 * kBaseDegToRad;
        const double latC = (country.minLat + country.maxLat) / 2.0 * kBaseDegToRad;
        // Great-circle angle between the view centre and the middle of the country's box. Rounding
        // can push the cosine just past 1, where acos would return NaN, hence the clamp.
        const double d = std::acos(std::clamp(
            std::cos(lonC - lon0) * std::cos(latC) * std::cos(lat0) + std::sin(latC) * std::sin(lat0), -1.0, 1.0));
        const double h = std::hypot(country.maxLon - country.minLon, country.maxLat - country.minLat) / 2.0 * kBaseDegToRad;
        // h is half the box diagonal, a rough angular radius for the country. The extra 0.05
        // radians, about 3 degrees, keeps countries that only just reach the edge.
        if (d - h > cap + 0.05)
            continue;

        QPainterPath path;
        // All rings of a country share one path, so with the odd-even rule a ring inside another
        // cuts a hole.
        path.setFillRule(Qt::OddEvenFill);
        for (const GeoRing& ring : country.rings) {
            bool penDown = false;
            bool haveHidden = false;
            GeoPoint hidden;
            GeoPoint previous;
            for (const GeoPoint& point : ring) {
                float x = 0.0f;
                float y = 0.0f;
                const bool visible = project(point.lon, point.lat, x, y);
                if (!visible) {
                    // The pen is down only if the previous point was visible, so previous and
                    // point straddle the horizon as the bisection needs.
                    if (penDown)
                        path.lineTo(screenPoint(horizon(previous, point)));
                    penDown = false;
                    hidden = point;
                    haveHidden = true;
                } else if (penDown) {
                    path.lineTo(x, y);
                } else {
                    // Coming back into view, the line starts at the crossing, not at the first
                    // visible vertex. Each re-entry opens a new subpath; filling closes it with a
                    // straight chord, while the stroke leaves that chord without a border.
                    if (haveHidden) {
                        path.moveTo(screenPoint(horizon(point, hidden)));
                        path.lineTo(x, y);
                    } else {
                        path.moveTo(x, y);
                    }
                    penDown = true;
                }
                previous = point;
            }
        }
        if (path.isEmpty())
            continue;
        canvas.fillPath(path, QColor::fromRgba(fills[index]));
        canvas.strokePath(path, border);
    }
    canvas.restore();
}

void WorldMapWindow::chooseGlobeGeometry()
{
    // Hysteresis, so a zoom held near the switch does not flip the outlines every frame.
    if (globeZoom > 2.2)
        globeFineGeometry = true;
    else if (globeZoom < 1.8)
        globeFineGeometry = false;
}

void WorldMapWindow::clampPan()
{
    const double w = viewWidth;
    const double h = viewHeight;
    const double mapWidth = w * flatZoom;
    const double mapHeight = mapWidth / 2.0;
    // A map wider than the view may slide only until its edge meets the view's edge; a narrower
    // one is centred. With a 1000 x 700 view and zoom 1.2 the map is 1200 x 600: panX stays within
    // -200 to 0 and panY is fixed at 50. The size test also guarantees that the clamp's lower
    // bound is not above its upper.
    panX = mapWidth >= w ? std::clamp(panX, w - mapWidth, 0.0) : (w - mapWidth) / 2.0;
    panY = mapHeight >= h ? std::clamp(panY, h - mapHeight, 0.0) : (h - mapHeight) / 2.0;
}

void WorldMapWindow::rebuildCountryTones()
{
    countryTones.clear();
    if (choroplethMode == Equity) {
        for (const WorldMarketQuote& quote : worldMarkets) {
            for (const IndexCountry& row : kEquityIndexCountries) {
                if (quote.symbol == QLatin1String(row.symbol)) {
                    // A 3% move reaches full tone, matching the ends of the legend; +1.5% gives
                    // 0.5.
                    countryTones.insert(QLatin1String(row.iso2), std::clamp(quote.change / 0.03, -1.0, 1.0));
                    break;
                }
            }
        }
    } else if (choroplethMode == Fx) {
        // One currency can colour many countries, as the EUR rows do. A currency without a
        // strength leaves its countries out of the table, and they get the no-data fill.
        for (const IndexCountry& row : kCurrencyCountries) {
            const auto strength = fxStrengths.constFind(QLatin1String(row.symbol));
            if (strength != fxStrengths.constEnd())
                countryTones.insert(QLatin1String(row.iso2), std::clamp(*strength / 0.005, -1.0, 1.0));
        }
    }
    basePictureDirty = true;
    requestRepaint();
}

void WorldMapWindow::setChoroplethMode(int mode)
{
    mode = std::clamp(mode, 0, 2);
    if (mode == choroplethMode)
        return;
    choroplethMode = mode;
    // The matrix is fetched only when none is held yet. The tones are rebuilt at once from
    // whatever strengths exist, so the map changes mode without waiting for the reply.
    if (mode == Fx && !haveFx && feedFetcher(MapFeed::FxMatrix) != nullptr)
        fetchFeed(MapFeed::FxMatrix);
    rebuildCountryTones();
    saveViewState();
}

// Keys are matched as given, so callers pass the code in upper case. In every mode a country
// without a value gets riskColor(-1.0).
QRgb WorldMapWindow::countryFillColor(const QString& iso2) const
{
    if (choroplethMode == Equity || choroplethMode == Fx) {
        const auto tone = countryTones.constFind(iso2);
        if (tone != countryTones.constEnd())
            return toneColor(*tone);
    } else {
        const auto severity = eventSeverity.constFind(iso2);
        if (severity != eventSeverity.constEnd())
            return riskColor(*severity);
    }
    return riskColor(-1.0);
}

} // namespace veltrane
