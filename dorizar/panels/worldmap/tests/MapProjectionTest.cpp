// The two projections and their inverses, the distance on the sphere, the colour ramps
// and the percent text.
#include "panels/worldmap/MapProjection.h"

#include "WorldMapTestSupport.h"

#include <cmath>
#include <limits>

namespace veltrane {
namespace {

class MapProjectionTest : public worldmap_test::WorldMapTest {};

// Zoom and both pans differ from their neutral values, so a projection that ignored one of them in
// just one direction would fail the round trip.
MapViewport flatView()
{
    MapViewport view;
    view.width = 1200;
    view.height = 700;
    view.globe = false;
    view.flatZoom = 1.5;
    view.panX = -120.0;
    view.panY = 20.0;
    return view;
}

// Centred away from 0, 0, so that latitude and longitude of the centre both take part in the
// results.
MapViewport globeView()
{
    MapViewport view;
    view.width = 900;
    view.height = 600;
    view.globe = true;
    view.centerLat = 20.0;
    view.centerLon = 10.0;
    view.globeZoom = 1.3;
    return view;
}

// Latitude comes before longitude here, the reverse of the GeoPoint lists further down.
struct RobinsonCase {
    const char* name;
    double lat;
    double lon;
    float x;
    float y;
};

TEST_F(MapProjectionTest, RobinsonPlacesTheWorldInItsDesignSpace)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The design space is 3600 by 1800 with its centre at 1800, 900. The two equator edges mirror
    // each other, 1774.5 to either side of the centre.
    const RobinsonCase cases[] = {
        {"origin at the centre", 0.0, 0.0, 1800.0f, 900.0f},
        {"north pole on the top edge", 90.0, 0.0, 1800.0f, 0.0f},
        {"south pole on the bottom edge", -90.0, 0.0, 1800.0f, 1800.0f},
        {"antimeridian at the equator", 0.0, 180.0, 3574.5f, 900.0f},
        {"western edge at the equator", 0.0, -180.0, 25.5f, 900.0f},
        {"NaN latitude is the centre", nan, 30.0, 1800.0f, 900.0f},
    };
    for (const RobinsonCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RobinsonPoint p = robinsonXY(c.lat, c.lon);
        EXPECT_NEAR(p.x, c.x, 0.1f);
        EXPECT_NEAR(p.y, c.y, 0.1f);
    }
    // Between table rows the values are interpolated.
    const RobinsonRow row = robinsonRow(42.5);
    // 42.5 lies midway between the rows for 40 and 45 degrees, so each expected value is the plain
    // mean of the two rows.
    EXPECT_NEAR(row.x, (0.9216 + 0.8962) / 2.0, 1e-12);
    EXPECT_NEAR(row.y, (0.4958 + 0.5571) / 2.0, 1e-12);
}

TEST_F(MapProjectionTest, GlobeHidesTheFarSideAndKeepsTheHorizon)
{
    const MapViewport view = globeView();
    float x = 0.0f;
    float y = 0.0f;
    // The point opposite the centre is the farthest from view. A hidden point must return false
    // and also overwrite both coordinates with the off-map value.
    EXPECT_FALSE(projectOnView(view, view.centerLon + 180.0, -view.centerLat, x, y));
    EXPECT_EQ(x, kOffMapCoordinate);
    EXPECT_EQ(y, kOffMapCoordinate);

    // With the centre on the equator, a point 90 degrees east along it falls exactly on the
    // horizon, one radius right of the middle.
    MapViewport equatorial = view;
    equatorial.centerLat = 0.0;
    EXPECT_TRUE(projectOnView(equatorial, equatorial.centerLon + 90.0, 0.0, x, y)) << "cos c = 0 is visible";
    EXPECT_NEAR(x, equatorial.width / 2.0 + globeRadiusOf(equatorial), 1e-3);

    EXPECT_TRUE(projectOnView(view, view.centerLon, view.centerLat, x, y));
    EXPECT_NEAR(x, 450.0, 1e-3);
    EXPECT_NEAR(y, (600.0 + 26.0) / 2.0, 1e-3) << "the centre sits 13 px below the middle";
}

TEST_F(MapProjectionTest, UnprojectOffTheDiscAndAtTheCentre)
{
    const MapViewport view = globeView();
    double lon = 0.0;
    double lat = 0.0;
    // The radius is 600 * 0.42 * 1.3 = 327.6 px, while this corner is about 545 px from the
    // centre, so it lies off the disc and both outputs are set to 1e9.
    unprojectOnView(view, 2.0f, 2.0f, lon, lat);
    EXPECT_EQ(lon, 1e9);
    EXPECT_EQ(lat, 1e9);
    // The exact centre of the disc, 313 being half the height plus the 13 px shift, must give back
    // the centre of the view.
    unprojectOnView(view, 450.0f, 313.0f, lon, lat);
    EXPECT_NEAR(lon, view.centerLon, 1e-9);
    EXPECT_NEAR(lat, view.centerLat, 1e-9);
}

TEST_F(MapProjectionTest, UnprojectInvertsProjectOnBothViews)
{
    const GeoPoint points[] = {{0.0, 0.0}, {-73.9, 40.7}, {139.7, 35.7}, {28.0, -26.2}, {-58.4, -34.6}, {37.6, 55.8}};
    for (const MapViewport& view : {flatView(), globeView()}) {
        for (const GeoPoint& p : points) {
            SCOPED_TRACE(testing::Message() << (view.globe ? "globe " : "flat ") << p.lon << "," << p.lat);
            float x = 0.0f;
            float y = 0.0f;
            // Points behind the globe have no screen position to invert. From this centre that
            // skips 139.7, 35.7, which is still checked on the flat view.
            if (!projectOnView(view, p.lon, p.lat, x, y))
                continue;
            double lon = 0.0;
            double lat = 0.0;
            unprojectOnView(view, x, y, lon, lat);
            EXPECT_NEAR(lon, p.lon, 0.05);
            EXPECT_NEAR(lat, p.lat, 0.05);
        }
    }
}

TEST_F(MapProjectionTest, ScaleAndRadiusOfTheView)
{
    MapViewport view = flatView();
    EXPECT_DOUBLE_EQ(flatScaleOf(view), 1200 * 1.5 / 3600.0);
    // A view with no width has to fall back to a scale of 1, not 0, so that dividing by the scale
    // stays possible.
    view.width = 0;
    EXPECT_DOUBLE_EQ(flatScaleOf(view), 1.0);
    EXPECT_DOUBLE_EQ(globeRadiusOf(view), 1.0) << "never below 1 px";
    // The radius follows the shorter side, here the height of 600 and not the width of 900.
    EXPECT_DOUBLE_EQ(globeRadiusOf(globeView()), 600 * 0.42 * 1.3);
}

TEST_F(MapProjectionTest, GreatCircleDistance)
{
    EXPECT_DOUBLE_EQ(greatCircleKm(26.57, 56.25, 26.57, 56.25), 0.0);
    // A quarter of the way round a sphere of radius 6371 km: 6371 * pi / 2 is about 10007.5.
    EXPECT_NEAR(greatCircleKm(0.0, 0.0, 0.0, 90.0), 10007.5, 0.1);
}

// The risk flag picks which ramp the value is passed to, riskColor or toneColor.
struct RampCase {
    const char* name;
    bool risk;
    double value;
    QRgb colour;
};

TEST_F(MapProjectionTest, RiskAndToneRampsOnTheDarkPalette)
{
    // Opacity rises with the risk value, from 240 to 255: 0.1 gives 241 and 0.4 gives 246. At 0.4
    // the colour is halfway along its first leg, so red is 26 + 47 = 73.
    const RampCase cases[] = {
        {"no risk value", true, -1.0, qRgba(26, 28, 32, 240)},
        {"calm risk", true, 0.1, qRgba(26, 28, 32, 241)},
        {"top of the risk ramp", true, 1.0, qRgba(239, 68, 68, 255)},
        {"middle of the first risk leg", true, 0.4, qRgba(26 + int(94 * 0.5), 28 + int(24 * 0.5), 32 + int(14 * 0.5), 246)},
        {"small rise is neutral", false, 0.05, qRgba(26, 28, 32, 240)},
        {"small fall is neutral", false, -0.05, qRgba(26, 28, 32, 240)},
        {"full rise", false, 1.0, qRgba(59, 130, 246, 255)},
        {"full fall", false, -1.0, qRgba(239, 68, 68, 255)},
        {"NaN tone reads as none", false, std::numeric_limits<double>::quiet_NaN(), qRgba(26, 28, 32, 240)},
    };
    for (const RampCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.risk ? riskColor(c.value) : toneColor(c.value), c.colour);
    }
    // The theme is switched after the loop, because the cases above expect the dark colours.
    setThemeMode(1);
    EXPECT_EQ(riskColor(-1.0), qRgba(233, 230, 224, 240)) << "the light palette's land colour";
    EXPECT_FALSE(mapPalette().glow);
}

TEST_F(MapProjectionTest, PercentText)
{
    // Zero is shown as a dash, not as "0.0%".
    EXPECT_EQ(formatPercent(0.0), QStringLiteral("—"));
    EXPECT_EQ(formatPercent(12.34), QStringLiteral("12.3%"));
    EXPECT_EQ(formatPercent(-0.26), QStringLiteral("-0.3%"));
}

} // namespace
} // namespace veltrane
