// The painters over the map: the night side, trade-flow arcs, positioning chips, news pins,
// country names, and the facility hit test of a click.
#include "WorldMapTestSupport.h"

#include "charts/ChartPaint.h"
#include "marketdata/DepthBook.h"

#include <QColor>
#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace veltrane {
namespace {

// Most checks render the same scene twice with one thing changed and compare the frames pixel by
// pixel. That works only while nothing else differs between the two, hence the fixed clock, the
// quiet globe and the excluded layer panel.
class WorldMapPaintersTest : public worldmap_test::WorldMapTest {
protected:
    // The depth clock is not a member of the map, so an instant set by one test would outlive its
    // window; it goes back to 0 before the shared teardown runs.
    void TearDown() override
    {
        setDepthClockMs(0);
        WorldMapTest::TearDown();
    }

    // The scene clock at an instant with the time machine at its live edge, where its bar
    // keeps it.
    static void setSceneClock(WorldMapWindow& map, int64_t ms)
    {
        // The map's own time and the depth clock get the same instant. Moving one alone would take
        // the scene off the live edge.
        map.timeMachine = true;
        map.timeMachineMs = ms;
        setDepthClockMs(ms);
    }

    // The layer panel's rows tick and count what the other painters draw.
    static QRect layerPanel(const WorldMapWindow& map)
    {
        // As tall as the view although it starts lower, so it reaches past the bottom edge. That
        // does no harm, as it is used just to test pixels that lie in the frame.
        return QRect(0, int(map.layerPanelTop), 160, map.viewHeight);
    }

    // A globe at rest over a point, every painter's switch off, so one switch decides.
    std::unique_ptr<WorldMapWindow> quietGlobe(double lon, double lat, double zoom = 1.0)
    {
        auto map = makeMap(800, 600);
        map->globeMode = true;
        map->globeCenterLon = lon;
        map->globeCenterLat = lat;
        map->globeZoom = zoom;
        quietPanels(*map);
        return map;
    }

    // Where a resting globe shows the point it is centred on. The top 26 pixels do not belong to
    // the map area, which moves the middle down by 13: a view 600 high has it at y = 313.
    static QPointF centreOf(const WorldMapWindow& map)
    {
        return {map.viewWidth / 2.0, (map.viewHeight + 26.0) / 2.0};
    }

    // The position is floored because pixel n covers n up to n + 1. A point that cannot be
    // projected is reported with EXPECT, since gtest's ASSERT cannot be used in a function that
    // returns a value.
    static QPoint pixelAt(const WorldMapWindow& map, double lon, double lat)
    {
        float x = 0.0f;
        float y = 0.0f;
        EXPECT_TRUE(map.project(lon, lat, x, y));
        return QPoint(int(std::floor(x)), int(std::floor(y)));
    }

    // Counts exact differences outside skip; the default empty rectangle contains no pixel. The
    // loops run over the size of a, so both images must have the same size.
    static int differingPixels(const QImage& a, const QImage& b, const QRect& skip = QRect())
    {
        int count = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                count += a.pixel(x, y) != b.pixel(x, y) && !skip.contains(x, y) ? 1 : 0;
        return count;
    }

    // The largest difference in a single channel, not a sum, so a tolerance of 2 allows each of
    // the three channels to be off by 2. Alpha is ignored.
    static int channelDistance(QRgb a, QRgb b)
    {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    }

    // Ordinary source-over blending in whole numbers. Black at alpha 175 over a channel of 200
    // gives 200 * 80 / 255 = 62, cut down from 62.7; this rounding is why callers allow a small
    // distance.
    static QRgb over(QRgb under, QColor top)
    {
        const int a = top.alpha();
        const auto mix = [a](int t, int u) { return (t * a + u * (255 - a)) / 255; };
        return qRgb(mix(top.red(), qRed(under)), mix(top.green(), qGreen(under)), mix(top.blue(), qBlue(under)));
    }

    static int64_t utcMs(int year, int month, int day, int hour)
    {
        return QDateTime(QDate(year, month, day), QTime(hour, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    }
};

// Night says which of the two palette colours is expected, the night or the twilight one; it is
// not looked at when alpha is 0.
struct ShadeCase {
    const char* name;
    int theme;
    double elevation;
    bool night;
    int alpha;
};

TEST_F(WorldMapPaintersTest, ShadeDarkensWithTheSunsDepthUnderTheHorizon)
{
    // The dark theme's alphas fit 40 + 135 * depth / 18, cut to a whole number, with the depth
    // capped at 18 degrees: 9 degrees gives 107.5 and so 107, 1.8 degrees gives 53.5 and so 53,
    // and 40 degrees gives the full 175.
    const ShadeCase cases[] = {
        {"daylight is not shaded", 0, 0.5, false, 0},
        {"full night, dark theme", 0, -40.0, true, 175},
        {"full night, light theme", 1, -40.0, true, 59},
        {"nine degrees under: half dark", 0, -9.0, true, 107},
        {"1.8 degrees under: twilight", 0, -1.8, false, 53},
    };
    for (const ShadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before both the shade and the palette are read, as the two must come from the same
        // theme.
        setThemeMode(c.theme);
        const QColor shade = dayNightShade(c.elevation);
        EXPECT_EQ(shade.alpha(), c.alpha);
        if (c.alpha > 0) {
            // rgb() leaves out the alpha, which was compared on its own above.
            EXPECT_EQ(shade.rgb(), (c.night ? mapPalette().night : mapPalette().twilight).rgb());
        }
    }
}

TEST_F(WorldMapPaintersTest, SunStandsOverGreenwichAtNoonAndOverTheDateLineAtMidnight)
{
    EXPECT_NEAR(subsolarPoint(utcMs(2026, 3, 20, 12)).lon, 0.0, 1e-9);
    // The sign is dropped because 180 and -180 are the same meridian.
    EXPECT_NEAR(std::fabs(subsolarPoint(utcMs(2026, 3, 20, 0)).lon), 180.0, 1e-9);
    const SubsolarPoint equinoxNoon = subsolarPoint(utcMs(2026, 3, 20, 12));
    EXPECT_LT(std::fabs(equinoxNoon.declinationDeg), 2.0);
    // Close to an equinox the sun is near the equator, so at noon UTC it stands almost overhead at
    // 1.5, 1.5. The point at 178.5 is nearly opposite and lies well below -18 degrees, where the
    // shade is at its full depth.
    EXPECT_GT(solarElevationDeg(equinoxNoon, 1.5, 1.5), 80.0);
    EXPECT_LT(solarElevationDeg(equinoxNoon, 178.5, 1.5), -18.0);
}

TEST_F(WorldMapPaintersTest, NightSideIsShadedOnTheFlatMapAndTheDaySideIsNot)
{
    auto map = makeMap(1200, 600);
    map->globeMode = false;
    map->showNewsPins = false;
    // The night pixel lies where the signals panel would cover it.
    map->showSignals = false;
    // Noon UTC puts the sun over longitude 0, so the two points sampled below are in full day and
    // full night.
    setSceneClock(*map, utcMs(2026, 3, 20, 12));
    map->showDayNight = false;
    const QImage plain = renderFrame(*map);
    map->showDayNight = true;
    const QImage shaded = renderFrame(*map);

    const QPoint night = pixelAt(*map, 178.5, 1.5);
    const QPoint day = pixelAt(*map, 1.5, 1.5);
    EXPECT_EQ(shaded.pixel(day), plain.pixel(day));
    // The expected colour is the plain pixel under a full-night shade; -90 serves for any depth
    // past the cap. The inequality after it makes sure that the tolerance does not let an unshaded
    // pixel pass.
    EXPECT_LE(channelDistance(shaded.pixel(night), over(plain.pixel(night), dayNightShade(-90.0))), 2);
    EXPECT_NE(shaded.pixel(night), plain.pixel(night));
}

TEST_F(WorldMapPaintersTest, StillGlobeBlitsItsKeptLayersAndAMovedOneIsDrawnAgainOnThePool)
{
    auto map = quietGlobe(10.0, 20.0);
    map->showDayNight = true;
    setSceneClock(*map, utcMs(2026, 3, 20, 12));
    map->showTradeFlows = true;
    // The ends of a flow are longitude and latitude, followed by its value. Both ends face the
    // viewer at this centre.
    map->tradeFlows = {TradeFlow{{-10.0, 10.0}, {30.0, 30.0}, 10.0}};
    const QImage first = renderFrame(*map);
    const int drawn = map->keptLayerRedraws();
    EXPECT_EQ(drawn, 3); // globe, night side, flows

    // The tick's repaint of a still view draws nothing again.
    setSceneClock(*map, map->timeMachineMs + 30000);
    // Thirty seconds after 12:00:00 is still the same minute, so the night side counts as
    // unchanged too.
    EXPECT_EQ(differingPixels(renderFrame(*map), first), 0);
    EXPECT_EQ(map->keptLayerRedraws(), drawn);

    // A turned globe shows what was kept until the pool has drawn the new view.
    map->globeCenterLon = 40.0;
    // renderOnce paints a single time and does not wait for the pool, so it catches the state in
    // between; renderFrame returns once the kept layers are up to date.
    const QImage meanwhile = renderOnce(*map);
    EXPECT_TRUE(map->layerDrawPending());
    EXPECT_EQ(differingPixels(meanwhile, first), 0);
    const QImage turned = renderFrame(*map);
    EXPECT_FALSE(map->layerDrawPending());
    // The turn affects all three kept layers, and each is drawn one more time.
    EXPECT_EQ(map->keptLayerRedraws(), drawn + 3);
    EXPECT_GT(differingPixels(turned, first), 0);
}

TEST_F(WorldMapPaintersTest, PoolDrawOfAViewLeftBehindByAResizeIsDropped)
{
    auto map = quietGlobe(10.0, 20.0);
    renderFrame(*map);
    map->globeCenterLon = 60.0;
    renderOnce(*map);
    // Without a draw still under way there would be no late result to drop, and the rest would
    // prove nothing.
    ASSERT_TRUE(map->layerDrawPending());
    // A new size shows the kept image while the pool draws it; the older view's drawing
    // must not replace the newest view's, even once the window is back at the size that
    // drawing was made for.
    resizeMap(*map, 700, 500);
    renderOnce(*map);
    resizeMap(*map, 800, 600);
    // The late drawing was made for longitude 60 and latitude 20 at 800 by 600. The size fits
    // again, so the latitude is what tells it from the view now wanted.
    map->globeCenterLat = -30.0;
    renderOnce(*map);
    // qWaitFor keeps the event loop running, for up to ten seconds, so that results from the pool
    // can arrive.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !map->layerDrawPending(); }, 10000));
    // Painting again would start another draw if the image kept were that of an older view; none
    // pending means it is the right one.
    const QImage settled = renderOnce(*map);
    EXPECT_FALSE(map->layerDrawPending()) << "the newest view is the one kept";

    // A window that never saw the other views gives the reference picture.
    auto fresh = quietGlobe(60.0, -30.0);
    EXPECT_EQ(differingPixels(renderFrame(*fresh), settled), 0);
}

TEST_F(WorldMapPaintersTest, NightSideFollowsTheClockInWholeMinutes)
{
    // At midnight UTC the sun stands over longitude 180, a quarter turn from 90, so the terminator
    // runs through the middle of this globe and its movement is easy to see.
    auto map = quietGlobe(90.0, 0.0);
    map->showDayNight = true;
    setSceneClock(*map, utcMs(2026, 6, 21, 0));
    const QImage start = renderFrame(*map);
    // One millisecond short of the next minute: the kept night side must still be used. The step
    // after this one brings the total to exactly 61 minutes.
    setSceneClock(*map, map->timeMachineMs + 59999);
    EXPECT_EQ(differingPixels(renderFrame(*map), start), 0);
    // An hour on, the terminator has moved 15 degrees.
    setSceneClock(*map, map->timeMachineMs + 3600001);
    EXPECT_GT(differingPixels(renderFrame(*map), start), 0);
}

TEST_F(WorldMapPaintersTest, RecolouredCountryRedrawsTheKeptGlobe)
{
    auto map = quietGlobe(2.0, 46.0);
    const QImage before = renderFrame(*map);
    // Written straight into the map's data without any call that asks for a redraw, so the paint
    // itself has to notice that the fills have changed.
    map->eventSeverity.insert(QStringLiteral("FR"), 1.0);
    const QImage after = renderFrame(*map);
    const QPoint france = pixelAt(*map, 2.5, 46.5);
    // The sampled point lies inland, close to the globe's centre, and shows the fill for severity
    // 1.0.
    EXPECT_LE(channelDistance(after.pixel(france), qRgb(239, 68, 68)), 12);
    EXPECT_NE(after.pixel(france), before.pixel(france));
}

struct FlowCase {
    const char* name;
    double value;
    bool drawn;
};

TEST_F(WorldMapPaintersTest, TradeFlowsBelowAFiftiethOfTheLargestAreNotDrawn)
{
    const FlowCase cases[] = {{"the largest flow", 10.0, true}, {"four tenths", 4.0, true}, {"three hundredths", 0.3, false}};
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = quietGlobe(10.0, 20.0);
        // The baseline has the flow in the data but the layer switched off.
        map->tradeFlows = {TradeFlow{{-10.0, 10.0}, {30.0, 30.0}, 10.0}};
        map->showTradeFlows = false;
        const QImage withoutLayer = renderFrame(*map);
        // The largest stays off screen (far side) and sets the scale.
        map->tradeFlows = {TradeFlow{{-170.0, -20.0}, {-160.0, -30.0}, 10.0}, TradeFlow{{-10.0, 10.0}, {30.0, 30.0}, c.value}};
        map->showTradeFlows = true;
        const QImage withLayer = renderFrame(*map);
        // The panel is left out because its row for this layer changes with the switch even when
        // no arc is drawn.
        EXPECT_EQ(differingPixels(withLayer, withoutLayer, layerPanel(*map)) > 0, c.drawn);
        // The arc is the flows' steel blue over the map.
        int bluePixels = 0;
        for (int y = 0; y < withLayer.height(); ++y)
            for (int x = 0; x < withLayer.width(); ++x)
                bluePixels += withLayer.pixel(x, y) != withoutLayer.pixel(x, y) && !layerPanel(*map).contains(x, y)
                                      && qBlue(withLayer.pixel(x, y)) > qRed(withLayer.pixel(x, y)) + 20
                                  ? 1
                                  : 0;
        // Checked in both directions: a flow that is too small must not leave a single blue pixel
        // behind.
        EXPECT_EQ(bluePixels > 0, c.drawn);
    }
}

TEST_F(WorldMapPaintersTest, TradeFlowAcrossTheDateLineIsNotDrawnOnTheFlatMap)
{
    auto map = makeMap(1200, 600);
    map->globeMode = false;
    map->showDayNight = false;
    map->showNewsPins = false;
    // The ends are 20 degrees apart across the date line but 340 degrees apart on the flat map,
    // where an arc would sweep over the whole width.
    map->tradeFlows = {TradeFlow{{170.0, 0.0}, {-170.0, 0.0}, 5.0}};
    const QImage withoutLayer = renderFrame(*map);
    map->showTradeFlows = true;
    EXPECT_EQ(differingPixels(renderFrame(*map), withoutLayer, layerPanel(*map)), 0);
    // An ordinary flow with the same switches does change the frame, so the zero above comes from
    // the date line and not from a layer that draws nothing.
    map->tradeFlows = {TradeFlow{{0.0, 0.0}, {40.0, 20.0}, 5.0}};
    EXPECT_GT(differingPixels(renderFrame(*map), withoutLayer, layerPanel(*map)), 0);
}

TEST_F(WorldMapPaintersTest, ShortPositioningChipIsInTheDownToneWithDarkLabel)
{
    auto map = quietGlobe(50.0, 27.0);
    // CL is the one marker given a value here, and the globe is centred where its chip is
    // expected.
    for (PositioningMarker& marker : map->positioningMarkers) {
        if (marker.symbol == QLatin1String("CL")) {
            marker.netRatio = -0.55;
            marker.hasPositioning = true;
        }
    }
    const QImage withoutChips = renderFrame(*map);
    map->showPositioning = true;
    const QImage withChips = renderFrame(*map);

    const QPointF c = centreOf(*map);
    const float w = mapTextWidth(mapFont(9.5f), QStringLiteral("CL -55%"));
    // The chip is the label's width plus 12 pixels of padding. Two pixels inside its left edge
    // there is fill but no glyph yet. The text measured has to match the painter's, -0.55 shown as
    // -55%.
    const QPoint edge(int(c.x() - (w + 12.0f) / 2.0f) + 2, int(c.y()));
    // fromRgba keeps the colour's alpha, which the blend over the map needs.
    EXPECT_LE(channelDistance(withChips.pixel(edge), over(withoutChips.pixel(edge), QColor::fromRgba(skNegativeColor(232)))),
              2);
    // The label's glyphs are the chip's darkest pixels.
    int darkPixels = 0;
    for (int y = int(c.y()) - 6; y <= int(c.y()) + 6; ++y)
        for (int x = int(c.x() - w / 2); x <= int(c.x() + w / 2); ++x)
            darkPixels += qGray(withChips.pixel(x, y)) < 40 ? 1 : 0;
    EXPECT_GT(darkPixels, 10);
}

TEST_F(WorldMapPaintersTest, NewsPinMarksSevereCountriesWithAHeadline)
{
    struct PinCase {
        const char* name;
        double severity;
        bool headline;
        bool pinned;
    };
    // A pin needs both a severity of at least about one half and a headline; the second and third
    // cases each lack one of them.
    const PinCase cases[] = {
        {"severe with a headline", 0.8, true, true},
        {"below one half", 0.4, true, false},
        {"no headline", 0.9, false, false},
    };
    for (const PinCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = makeMap(800, 600);
        // The first map serves to look up the centroid. It is then replaced by a globe centred
        // there, which puts the pin in the middle of the frame.
        ASSERT_TRUE(map->countryCentroids.contains(QStringLiteral("DE")));
        const GeoPoint de = map->countryCentroids.value(QStringLiteral("DE"));
        map = quietGlobe(de.lon, de.lat);
        map->choroplethMode = Equity; // the severity leaves the fills alone
        map->eventSeverity.insert(QStringLiteral("DE"), c.severity);
        if (c.headline)
            map->eventHeadline.insert(QStringLiteral("DE"), QStringLiteral("Strike at the port"));
        // Severity and headline are already in place for the baseline, so the pin switch is the
        // sole difference.
        const QImage withoutPins = renderFrame(*map);
        map->showNewsPins = true;
        const QImage withPins = renderFrame(*map);
        const QPoint at = centreOf(*map).toPoint();
        if (c.pinned)
            EXPECT_LE(channelDistance(withPins.pixel(at), uiPalette().accent.rgb()), 40);
        else
            EXPECT_EQ(differingPixels(withPins, withoutPins, layerPanel(*map)), 0);
    }
}

TEST_F(WorldMapPaintersTest, CountryNamesAppearFromZoom23AndTheEarlierOfTwoOverlappingWins)
{
    auto map = quietGlobe(5.0, 48.0, 2.3);
    // Two small islands on one point of Europe: their names' boxes overlap.
    std::vector<CountryShape> countries = map->countriesFine.all();
    for (const char* name : {"Aaaaland", "Bbbbland"}) {
        CountryShape island;
        island.iso2 = QStringLiteral("ZZ");
        island.name = QLatin1String(name);
        // A square of 0.2 degrees around the globe's centre. The bounds below are filled in by
        // hand and must agree with this ring.
        island.rings = {{{4.9, 47.9}, {5.1, 47.9}, {5.1, 48.1}, {4.9, 48.1}}};
        island.minLon = 4.9;
        island.maxLon = 5.1;
        island.minLat = 47.9;
        island.maxLat = 48.1;
        countries.push_back(island);
    }
    // Taken after both islands were appended. Their order in the list decides which name wins.
    const std::size_t first = countries.size() - 2;
    const std::size_t second = first + 1;
    std::vector<QString> names;
    // All names are set aside and cleared, so labels of real countries cannot take the space or
    // change the frames.
    for (CountryShape& country : countries) {
        names.push_back(country.name);
        country.name.clear();
    }
    // The outlines are shared and immutable: each change is a list of its own.
    const auto frameWith = [&] {
        // make_shared copies the list as it is at the time of the call, so later edits to
        // countries do not reach a frame already drawn.
        map->countriesFine = SharedCountries(std::make_shared<const std::vector<CountryShape>>(countries));
        return renderFrame(*map);
    };

    const QImage noNames = frameWith();
    countries[first].name = names[first];
    const QImage firstOnly = frameWith();
    countries[second].name = names[second];
    const QImage both = frameWith();
    countries[first].name.clear();
    const QImage secondOnly = frameWith();

    EXPECT_GT(differingPixels(firstOnly, noNames), 0);
    // The second name adds nothing while the first is there; the next check shows that it is drawn
    // once the first is gone, so it was the overlap that held it back.
    EXPECT_EQ(differingPixels(both, firstOnly), 0);
    EXPECT_GT(differingPixels(secondOnly, firstOnly), 0);
    int labelPixels = 0;
    const QPointF c = centreOf(*map);
    // Looks for pixels close to the label's light colour in a box around the centre, reaching
    // further up than down.
    for (int y = int(c.y()) - 10; y <= int(c.y()) + 3; ++y)
        for (int x = int(c.x()) - 40; x <= int(c.x()) + 40; ++x)
            labelPixels += channelDistance(firstOnly.pixel(x, y), qRgb(234, 236, 240)) <= 20 ? 1 : 0;
    EXPECT_GT(labelPixels, 5);

    countries[first].name = names[first];
    // Just under the threshold, with both names set. The comparison needs a new nameless frame,
    // because the zoom alone changes the picture.
    map->globeZoom = 2.29;
    const QImage belowZoom = frameWith();
    for (CountryShape& country : countries)
        country.name.clear();
    EXPECT_EQ(differingPixels(frameWith(), belowZoom), 0);
}

TEST_F(WorldMapPaintersTest, FacilityClickTakesTheFirstSiteWithinSevenPixelsWhoseOperatorHasATicker)
{
    auto map = quietGlobe(0.0, 0.0);
    map->operatorTickers.insert(QStringLiteral("Fabco"), QStringLiteral("FAB"));
    map->operatorTickers.insert(QStringLiteral("Other"), QStringLiteral("OTH"));
    // All three sites share the globe's centre, so distance cannot choose between them: the order
    // in the list and the ticker table decide.
    const std::vector<SiteMarker> sites = {
        {0.0, 0.0, QStringLiteral("No Ticker Ltd"), QStringLiteral("Plant A")},
        {0.0, 0.0, QStringLiteral("Fabco"), QStringLiteral("Plant B")},
        {0.0, 0.0, QStringLiteral("Other"), QStringLiteral("Plant C")},
    };
    const QPointF c = centreOf(*map);
    struct HitCase {
        const char* name;
        QPointF point;
        const char* ticker;
    };
    // The reach is measured along each axis: 7 right and 7 up is nearly 10 pixels away in a
    // straight line and still hits, while 8 along one axis misses and gives an empty ticker.
    const HitCase cases[] = {
        {"on the site: the first operator without a ticker falls through", c, "FAB"},
        {"seven pixels off still hits", c + QPointF(7.0, -7.0), "FAB"},
        {"eight pixels off misses", c + QPointF(8.0, 0.0), ""},
    };
    for (const HitCase& hit : cases) {
        SCOPED_TRACE(hit.name);
        EXPECT_EQ(map->facilityTickerAt(hit.point, sites), QLatin1String(hit.ticker));
    }
}

} // namespace
} // namespace veltrane
