// The data layers as painted: each mark's colour and size where its record puts it, the
// quake's age, the storm's category, the sanction zones' scale, the area overlays'
// intensity, the hovered country's highlight, and the detail the zoom decides.
#include "WorldMapTestSupport.h"

#include "marketdata/DepthBook.h"

#include <QColor>

#include <cmath>

namespace veltrane {
namespace {

// The bare frame a test renders first is what its second frame is compared with, pixel by pixel,
// so a check needs no knowledge of the colours the map itself paints under a mark.
class WorldMapLayersTest : public worldmap_test::WorldMapTest {
protected:
    // setDepthClockMs is a free function, so a time pinned by one test outlives that test's
    // window. Putting it back to 0 here keeps a fixed instant from reaching the next test; the
    // base fixture's own teardown runs after it.
    void TearDown() override
    {
        setDepthClockMs(0);
        WorldMapTest::TearDown();
    }

    // A flat map at rest, every fixed layer and panel off, so one layer decides a pixel.
    std::unique_ptr<WorldMapWindow> quietMap()
    {
        // A test switches its layer on after this returns. Anything it sets on the map before its
        // bare frame, such as a zoom, has to stay the same for the second frame, or unrelated
        // pixels differ.
        auto map = makeMap(800, 600);
        map->globeMode = false;
        map->layerEnabled.fill(false);
        quietPanels(*map);
        return map;
    }

    // Longitude comes first here, while the quake, volcano and storm records below give latitude
    // first. A point that cannot be projected fails the test without stopping it, and the pixel
    // returned is then whatever project left in x and y, which start at 0.
    static QPoint at(const WorldMapWindow& map, double lon, double lat)
    {
        float x = 0.0f;
        float y = 0.0f;
        EXPECT_TRUE(map.project(lon, lat, x, y));
        return QPoint(int(std::lround(x)), int(std::lround(y)));
    }

    // The colour a translucent mark leaves over what the same frame shows without it.
    static bool looksLike(QRgb seen, QRgb under, QColor mark, int tolerance = 6)
    {
        // Each channel is blended source-over in whole numbers. With alpha 160, a red of 255 over
        // a red of 20 gives (255 * 160 + 20 * 95) / 255 = 167. The tolerance absorbs the rounding
        // of the painter and of this division.
        const int a = mark.alpha();
        const auto mix = [a](int top, int bottom) { return (top * a + bottom * (255 - a)) / 255; };
        return std::abs(qRed(seen) - mix(mark.red(), qRed(under))) <= tolerance
            && std::abs(qGreen(seen) - mix(mark.green(), qGreen(under))) <= tolerance
            && std::abs(qBlue(seen) - mix(mark.blue(), qBlue(under))) <= tolerance;
    }
};

// The alpha is that of the filled disc. The ring flag says whether the pixel 15 px from the centre
// must differ from the bare frame.
struct QuakeAgeCase {
    const char* name;
    int64_t ageMs;
    int alpha;
    bool ring;
};

TEST_F(WorldMapLayersTest, QuakeAlphaFollowsItsAgeAndOnlyYoungOnesPulse)
{
    // Ages are taken from this pinned instant, so the result does not depend on when the test
    // runs.
    const int64_t now = 1750000000000;
    setDepthClockMs(now);
    // Each row sits well inside one brightness step, not on a limit between two, so the test fixes
    // the three alphas but not the exact ages at which they change.
    const QuakeAgeCase cases[] = {
        {"half an hour", 1800000, 224, true},
        {"four hours", 4 * 3600000LL, 160, false},
        {"ten hours", 10 * 3600000LL, 96, false},
    };
    for (const QuakeAgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own map, and the bare frame is taken while the layer is still off.
        auto map = quietMap();
        const QImage bare = renderFrame(*map);
        map->layerEnabled[LayerQuakes] = true;
        // The fields are latitude, longitude, magnitude and time in milliseconds. The magnitude
        // stays at 5.0 in all cases, which keeps the radius at 10.5 px, so age alone decides the
        // outcome.
        map->quakes = {QuakeMarker{0.0, 0.0, 5.0, now - c.ageMs}};
        // At pulse 0.5 the ring sits at 10.5 + 4.5 px from the centre.
        map->pulsePhase = 0;
        const QImage image = renderFrame(*map);
        const QPoint centre = at(*map, 0.0, 0.0);
        EXPECT_TRUE(looksLike(image.pixel(centre), bare.pixel(centre), QColor(0xff, 0xa8, 0x3a, c.alpha)))
            << std::hex << image.pixel(centre);
        // Radius 10.5: inside at 9 px, outside at 12 px (where no ring is).
        EXPECT_NE(image.pixel(centre + QPoint(9, 0)), bare.pixel(centre + QPoint(9, 0)));
        // 15 px is 10.5 + 4.5, the ring's distance at the fixed phase. It lies outside the disc,
        // so a change there can come from the ring but not from the fill.
        const QPoint ring = centre + QPoint(15, 0);
        // Comparing the difference with the flag checks both directions at once: the young quake
        // must change this pixel and the older two must leave it as it was.
        EXPECT_EQ(image.pixel(ring) != bare.pixel(ring), c.ring);
    }
}

TEST_F(WorldMapLayersTest, TimeMachineHidesQuakesAfterItsClock)
{
    const int64_t now = 1750000000000;
    setDepthClockMs(now);
    auto map = quietMap();
    const QImage bare = renderFrame(*map);
    map->layerEnabled[LayerQuakes] = true;
    // Measured from the instant replayed below, 12 hours before now, the first quake happens 11
    // hours later and the second 8 hours earlier.
    map->quakes = {QuakeMarker{0.0, 0.0, 5.0, now - 3600000}, QuakeMarker{0.0, 40.0, 5.0, now - 20 * 3600000LL}};
    map->timeMachine = true;
    map->timeMachineMs = now - 12 * 3600000LL;
    const QImage image = renderFrame(*map);
    const QPoint later = at(*map, 0.0, 0.0);
    // This is the quake with latitude 0 and longitude 40; the arguments are swapped against the
    // record's order.
    const QPoint earlier = at(*map, 40.0, 0.0);
    EXPECT_EQ(image.pixel(later), bare.pixel(later)) << "a quake after the replayed instant is not shown";
    // Eight hours old at the replayed instant.
    EXPECT_TRUE(looksLike(image.pixel(earlier), bare.pixel(earlier), QColor(0xff, 0xa8, 0x3a, 96)));
}

struct VolcanoCase {
    const char* name;
    const char* colorCode;
    QRgb colour;
};

TEST_F(WorldMapLayersTest, VolcanoColourReadsTheUpperCasedAlertText)
{
    // The second row holds both words, so it passes only if red is looked for before orange. The
    // first row fails if the text is compared without being upper-cased.
    const VolcanoCase cases[] = {
        {"orange in lower case", "orange", qRgb(0xff, 0x8a, 0x2a)},
        {"red wins over orange", "ORANGE/RED", qRgb(0xff, 0x3a, 0x3a)},
        {"anything else", "GREEN", qRgb(0xe0, 0xc8, 0x4a)},
    };
    for (const VolcanoCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = quietMap();
        map->layerEnabled[LayerVolcanoes] = true;
        // The position comes first, then the name, then the alert text that decides the colour.
        map->volcanoes = {VolcanoMarker{10.0, 10.0, QStringLiteral("Etna"), QLatin1String(c.colorCode)}};
        const QImage image = renderFrame(*map);
        // The colour is compared exactly, without the blending used for quakes, so the mark has to
        // be opaque one pixel below its point.
        EXPECT_EQ(QColor(image.pixel(at(*map, 10.0, 10.0) + QPoint(0, 1))).rgb(), c.colour);
    }
}

TEST_F(WorldMapLayersTest, StormRingGrowsWithItsCategoryAndIsWhiteFromThree)
{
    struct Case {
        const char* name;
        int category;
        int ringPx;  // the radius, rounded
        QRgb colour;
    };
    // The radii follow 4 + 1.8 * category: category 2 gives 7.6 and category 4 gives 11.2. A
    // category of -1 is raised to 0 first; unclamped it would give 2.2.
    const Case cases[] = {
        {"category 2: light blue, radius 7.6", 2, 8, qRgb(0xbf, 0xef, 0xff)},
        {"category 4: white, radius 11.2", 4, 11, qRgb(0xff, 0xff, 0xff)},
        {"category -1 counts as 0: radius 4", -1, 4, qRgb(0xbf, 0xef, 0xff)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = quietMap();
        map->layerEnabled[LayerStorms] = true;
        // Only the position and the category are set. The forecast and the cone stay empty, so no
        // path points are handed over along with the ring.
        StormTrack storm;
        storm.lat = 15.0;
        storm.lon = -50.0;
        storm.category = c.category;
        map->storms = {storm};
        const QImage image = renderFrame(*map);
        // The brightest pixel across the ring's stroke, above the centre.
        const QPoint centre = at(*map, -50.0, 15.0);
        // Zero is black in all three channels, so the first pixel with any colour replaces it.
        QRgb brightest = 0;
        // The radius is rounded to whole pixels and a smoothed stroke spreads over its neighbours,
        // so three rows are searched. For radius 7.6 these are 7, 8 and 9 px above the centre.
        for (int dy = c.ringPx - 1; dy <= c.ringPx + 1; ++dy) {
            const QRgb seen = image.pixel(centre + QPoint(0, -dy));
            if (qRed(seen) + qGreen(seen) + qBlue(seen) > qRed(brightest) + qGreen(brightest) + qBlue(brightest))
                brightest = seen;
        }
        // Red tells the two colours apart, 191 against 255, well beyond the tolerance of 16. Blue
        // is 255 in all the expected colours and would prove nothing.
        EXPECT_LE(std::abs(qRed(brightest) - qRed(c.colour)), 16) << std::hex << brightest;
        EXPECT_LE(std::abs(qGreen(brightest) - qGreen(c.colour)), 16) << std::hex << brightest;
        // Nothing of the ring two pixels outside it.
        EXPECT_LT(qRed(image.pixel(centre + QPoint(0, -(c.ringPx + 3)))), 0x90);
    }
}

TEST_F(WorldMapLayersTest, SanctionZonesScaleToTheLargestCountAndWriteOnlyBigOnes)
{
    auto map = quietMap();
    map->layerEnabled[LayerSanctionZones] = true;
    // The radius is sqrt(count / largest) * 11 + 3. The row with 400 is the largest itself and
    // gets 14; the row with 4 has the ratio 0.01 and gets 4.1.
    map->sanctionEvents = {SanctionEventRow{QStringLiteral("RU"), 400, {}, {}, GeoPoint{40.0, 55.0}},
                           SanctionEventRow{QStringLiteral("IR"), 4, {}, {}, GeoPoint{53.0, 32.0}}};
    // The bare frame comes from a second map with the layer off, so the tested map can be filled
    // before any rendering. It also serves the zero-count checks at the end.
    const QImage bare = [&] {
        auto plain = quietMap();
        return renderFrame(*plain);
    }();
    const QImage image = renderFrame(*map);
    const QPoint big = at(*map, 40.0, 55.0);
    const QPoint small = at(*map, 53.0, 32.0);
    // Radii 14 and sqrt(0.01) x 11 + 3 = 4.1.
    EXPECT_NE(image.pixel(big + QPoint(13, 0)), bare.pixel(big + QPoint(13, 0)));
    // 4 px lies just within the radius of 4.1. The check at 7 px is past the circle, where a
    // written count would begin to show.
    EXPECT_NE(image.pixel(small + QPoint(4, 0)), bare.pixel(small + QPoint(4, 0)));
    EXPECT_EQ(image.pixel(small + QPoint(7, 0)), bare.pixel(small + QPoint(7, 0))) << "no count beside a small zone";
    // The count's pink text starts just right of the big circle.
    bool text = false;
    // The glyphs' exact place depends on the font, so a small box right of the circle is searched,
    // and both loops stop at the first light pixel found.
    for (int dx = 16; dx < 40 && !text; ++dx)
        for (int dy = -6; dy < 4 && !text; ++dy)
            text = qRed(image.pixel(big + QPoint(dx, dy))) > 200 && qGreen(image.pixel(big + QPoint(dx, dy))) > 140;
    EXPECT_TRUE(text);

    // With every count 0 the circles still show at radius 3.
    map->sanctionEvents[0].entityCount = 0;
    // Both counts have to go to 0. If the 4 were left here, it would become the largest count and
    // this circle would grow to 14 px.
    map->sanctionEvents[1].entityCount = 0;
    const QImage zero = renderFrame(*map);
    EXPECT_NE(zero.pixel(big + QPoint(2, 0)), bare.pixel(big + QPoint(2, 0)));
    // 6 px was well inside the earlier circle of 14, so an unchanged pixel shows that the radius
    // really shrank.
    EXPECT_EQ(zero.pixel(big + QPoint(6, 0)), bare.pixel(big + QPoint(6, 0)));
}

TEST_F(WorldMapLayersTest, AreaOverlayAlphaRunsWithItsClampedIntensity)
{
    struct Case {
        const char* name;
        float value;
        int alpha;
    };
    // The alpha is 34 + 112 * value after the value is held between 0 and 1. A half gives 34 + 56
    // = 90, and the two values outside the range end at the limits, 146 and 34.
    const Case cases[] = {{"above 1 is 146", 1.7f, 146}, {"below 0 is 34", -0.2f, 34}, {"a half", 0.5f, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = quietMap();
        const QImage bare = renderFrame(*map);
        OverlayLayer layer;
        layer.label = QStringLiteral("DROUGHT");
        // The layer's colour is fully opaque green; the expected alpha below comes from the value
        // and not from this colour's top byte.
        layer.color = 0xFF00FF00;
        layer.enabled = true;
        layer.isPolygon = true;
        // One square around 0, 0 with one value to match it. The same square results whichever
        // coordinate is read first, so the test does not depend on the point order.
        layer.shapes = {{{-20, -20}, {20, -20}, {20, 20}, {-20, 20}}};
        layer.values = {c.value};
        map->overlayLayers = {layer};
        const QImage image = renderFrame(*map);
        const QPoint centre = at(*map, 0.0, 0.0);
        EXPECT_TRUE(looksLike(image.pixel(centre), bare.pixel(centre), QColor(0, 255, 0, c.alpha)))
            << std::hex << image.pixel(centre);
    }
}

TEST_F(WorldMapLayersTest, HoveredCountryIsOutlinedInTheAccent)
{
    auto map = quietMap();
    // The hovered country is stored as an index into countriesFine, so the code is looked up here
    // instead of writing down a position in the geometry data.
    const auto france = std::find_if(map->countriesFine.begin(), map->countriesFine.end(),
                                     [](const CountryShape& c) { return c.iso2 == QLatin1String("FR"); });
    // The test has to stop here if the country is missing, since the subtraction below would give
    // an index one past the end.
    ASSERT_NE(france, map->countriesFine.end());
    const QImage bare = renderFrame(*map);
    map->hoveredCountry = int(france - map->countriesFine.begin());
    const QImage image = renderFrame(*map);
    const QColor accent = uiPalette().accent;
    int accentPixels = 0;
    // A pixel counts when it changed and now has exactly the accent colour. This leaves out accent
    // pixels the bare frame already had, and blended pixels at the line's edges.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            accentPixels += image.pixel(x, y) != bare.pixel(x, y) && QColor(image.pixel(x, y)).rgb() == accent.rgb();
    EXPECT_GT(accentPixels, 20);
}

TEST_F(WorldMapLayersTest, VesselsTurnIntoArrowsOnlyAboveZoomThree)
{
    // 3.0 is the limit itself and must still give the plain mark; 3.01 is just above it.
    for (double zoom : {3.0, 3.01}) {
        SCOPED_TRACE(zoom);
        auto map = quietMap();
        // The zoom is set before the bare frame, so both frames show the map at the same scale and
        // differ by the vessel alone.
        map->flatZoom = zoom;
        const QImage bare = renderFrame(*map);
        map->layerEnabled[LayerVessels] = true;
        // Heading east: the arrow's tip lies 4.5 px right of the point.
        VesselMarker vessel;
        vessel.headingDeg = 90.0;
        float x = 0.0f;
        float y = 0.0f;
        // The position is derived from the window's middle, 400, 300 in an 800 by 600 window, so
        // the vessel stays in view at either zoom.
        map->unproject(400.0f, 300.0f, vessel.lon, vessel.lat);
        map->vessels = {vessel};
        ASSERT_TRUE(map->project(vessel.lon, vessel.lat, x, y));
        const QImage image = renderFrame(*map);
        // 3 px right of the point lies inside the arrow, whose tip reaches 4.5 px, yet outside the
        // mark drawn at zoom 3.0.
        const QPoint ahead(int(std::lround(x + 3.0f)), int(std::lround(y)));
        EXPECT_EQ(image.pixel(ahead) != bare.pixel(ahead), zoom > 3.0);
    }
}

} // namespace
} // namespace veltrane
