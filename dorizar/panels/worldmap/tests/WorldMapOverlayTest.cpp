// The overlay layers: the registered table, the hover recipes, the generic reader of
// point, polygon and line documents, and the view state kept in the settings.
#include "WorldMapTestSupport.h"

#include "services/SettingsBehind.h"

#include "marketdata/PanelDataFetcher.h"

#include <QSettings>

#include <cmath>

namespace veltrane {
namespace {

// Adds a lookup by label to the shared fixture. The tests read and set the window's members
// directly and hand JSON bodies to ingestOverlayLayer themselves, so what a layer holds afterwards
// depends on the body given and not on a fetch.
class WorldMapOverlayTest : public worldmap_test::WorldMapTest {
protected:
    // Scans from the front, so of two layers with the same label the earlier one is found. The
    // callers cast the result to an index without a check for -1, so the label has to be a
    // registered one.
    static int layerIndex(const WorldMapWindow& map, const char* label)
    {
        for (std::size_t i = 0; i < map.overlayLayers.size(); ++i) {
            if (map.overlayLayers[i].label == QLatin1String(label))
                return int(i);
        }
        return -1;
    }
};

TEST_F(WorldMapOverlayTest, SixteenLayersAreRegisteredInOrderAllOff)
{
    auto map = makeMap();
    const char* labels[] = {"FLIGHTS", "BUOYS",     "STORM RPTS", "METAR",         "RIVER GAUGES", "TIDE STN",
                            "NASA EONET", "TSUNAMI", "POWER PLANTS", "DROUGHT",     "WX ALERTS",    "PIPELINES",
                            "SUBSEA CABLES", "ADMIN-1", "RIVERS",   "CITIES"};
    // An assertion that stops the test: the loop below indexes the table by the number of labels.
    ASSERT_EQ(map->overlayLayers.size(), std::size(labels));
    for (std::size_t i = 0; i < std::size(labels); ++i) {
        const OverlayLayer& layer = map->overlayLayers[i];
        EXPECT_EQ(layer.label, QLatin1String(labels[i]));
        EXPECT_FALSE(layer.enabled) << labels[i];
        // Positions 12 to 14, SUBSEA CABLES, ADMIN-1 and RIVERS, have no fetcher; the other layers
        // must have one. A layer inserted before them shifts this range and the fixed positions
        // used further down.
        const bool embedded = i >= 12 && i <= 14;
        EXPECT_EQ(layer.fetcher == nullptr, embedded) << labels[i];
    }
    const OverlayLayer& flights = map->overlayLayers[0];
    EXPECT_EQ(flights.path, QLatin1String("/api/panels/world-map/flights"));
    EXPECT_EQ(flights.color, 0xFFC8E0FFu);
    EXPECT_FLOAT_EQ(flights.radius, 0.9f);
    EXPECT_EQ(flights.headingKey, QLatin1String("heading_deg"));
    EXPECT_EQ(flights.tooltipNameKey, QLatin1String("callsign"));
    ASSERT_EQ(flights.tooltipFields.size(), 4u);
    // A field pairs the text put before the value with the JSON key it is read from. The trailing
    // space belongs to the prefix: it is what separates "alt" from the number in the tooltip.
    EXPECT_EQ(flights.tooltipFields[1], std::make_pair(QStringLiteral("alt "), QStringLiteral("altitude_m")));
    EXPECT_TRUE(map->overlayLayers[8].isStatic) << "power plants are fetched on demand";
    EXPECT_TRUE(map->overlayLayers[10].severityText);
    EXPECT_TRUE(map->overlayLayers[11].isLine && map->overlayLayers[11].isStatic);
    EXPECT_TRUE(map->overlayLayers[13].detailOnly);
    EXPECT_TRUE(map->overlayLayers[15].geoJsonFeatures);
    EXPECT_TRUE(map->overlayLayers[1].headingKey.isEmpty());
}

TEST_F(WorldMapOverlayTest, TooltipRecipeGoesToTheFirstLayerOfItsLabelOnly)
{
    auto map = makeMap();
    // The size before the call is also the position at which the second BUOYS layer is appended.
    const std::size_t before = map->overlayLayers.size();
    map->addPointLayer(QStringLiteral("BUOYS"), QStringLiteral("/x"), QStringLiteral("buoys"), 0xFFFFFFFF, 1.0f, false);
    map->setLayerTooltip(QStringLiteral("BUOYS"), QStringLiteral("id"), {{QStringLiteral("h "), QStringLiteral("h")}});
    EXPECT_EQ(map->overlayLayers[1].tooltipNameKey, QLatin1String("id"));
    EXPECT_TRUE(map->overlayLayers[before].tooltipNameKey.isEmpty());

    const auto recipes = [&] {
        std::vector<QString> keys;
        for (const OverlayLayer& layer : map->overlayLayers)
            keys.push_back(layer.tooltipNameKey);
        return keys;
    };
    // The name keys of the whole table are compared, so a recipe for an unknown label that landed
    // on some other layer would show up here.
    const std::vector<QString> held = recipes();
    map->setLayerTooltip(QStringLiteral("NO SUCH"), QStringLiteral("x"), {});
    EXPECT_EQ(recipes(), held);
}

TEST_F(WorldMapOverlayTest, PointLayerReadsPositionsTooltipsAndHeadings)
{
    auto map = makeMap();
    const int flights = layerIndex(*map, "FLIGHTS");
    // Two of the five records survive. The first sits at exactly 0, 0 and is dropped as no
    // position; latitude 91 and longitude 181 are out of range. The second uses the other
    // spellings, "latitude" and "lng", and the last has a blank name and a heading that is no
    // number, neither of which costs it its place.
    map->ingestOverlayLayer(flights, R"({"flights": [
        {"lat": 0, "lon": 0, "callsign": "ZERO"},
        {"latitude": 51.5, "lng": -0.12, "callsign": "  BAW1 ", "origin_country": "UK", "altitude_m": 12.6,
         "velocity_mps": {"x": 1}, "heading_deg": 270},
        {"lat": 91, "lon": 10, "callsign": "NORTH"},
        {"lat": 10, "lon": 181, "callsign": "EAST"},
        {"lat": 40, "lon": -74, "callsign": "   ", "heading_deg": "west"}
    ]})");
    // This reference is read again after the later ingests. It stays valid because nothing in this
    // test adds a layer, which could move the vector's elements.
    const OverlayLayer& layer = map->overlayLayers[std::size_t(flights)];
    ASSERT_EQ(layer.points.size(), 2u);
    EXPECT_DOUBLE_EQ(layer.points[0].lat, 51.5);
    EXPECT_DOUBLE_EQ(layer.points[0].lon, -0.12);
    ASSERT_EQ(layer.pointTooltips.size(), 2u);
    EXPECT_EQ(layer.pointTooltips[0].first, QLatin1String("BAW1"));
    // Altitude 12.6 is rounded to 13, the country has no prefix, and the velocity, an object where
    // a number is expected, is left out together with its separator. fromUtf8 is needed for the
    // middle dots.
    EXPECT_EQ(layer.pointTooltips[0].second, QString::fromUtf8("UK  ·  alt 13  ·  hdg 270"));
    EXPECT_EQ(layer.pointTooltips[1].first, QLatin1String("FLIGHTS")) << "a blank title falls back to the label";
    ASSERT_EQ(layer.pointHeadings.size(), 2u);
    EXPECT_FLOAT_EQ(layer.pointHeadings[0], 270.0f);
    // -1 marks a point without a usable heading. It keeps its slot, so headings, tooltips and
    // points stay aligned by index.
    EXPECT_FLOAT_EQ(layer.pointHeadings[1], -1.0f);

    // A body that is not an object leaves the layer as it was; a missing array clears it.
    map->ingestOverlayLayer(flights, "[1, 2]");
    EXPECT_EQ(layer.points.size(), 2u);
    // The table's size is one past the last valid index; the call must return without reaching for
    // a layer there.
    map->ingestOverlayLayer(int(map->overlayLayers.size()), R"({"flights": []})");
    map->ingestOverlayLayer(flights, R"({"other": []})");
    EXPECT_TRUE(layer.points.empty());
    EXPECT_TRUE(layer.pointTooltips.empty());
}

TEST_F(WorldMapOverlayTest, GeoJsonPointsReadLongitudeFirst)
{
    auto map = makeMap();
    const int cities = layerIndex(*map, "CITIES");
    // GeoJSON puts longitude first. Read the other way round, 139.7 would be a latitude beyond 90
    // and the point would be lost. The second feature has one coordinate and is skipped.
    map->ingestOverlayLayer(cities, R"({"features": [
        {"geometry": {"coordinates": [139.7, 35.7]}}, {"geometry": {"coordinates": [5]}}]})");
    const OverlayLayer& layer = map->overlayLayers[std::size_t(cities)];
    ASSERT_EQ(layer.points.size(), 1u);
    EXPECT_DOUBLE_EQ(layer.points[0].lon, 139.7);
    EXPECT_DOUBLE_EQ(layer.points[0].lat, 35.7);
}

// One polygon is built for each number in values, which is split at a comma and a space. The
// expected weights stand in the same order.
struct PolygonWeightCase {
    const char* name;
    const char* values;
    std::vector<float> weights;
};

// Weights are the values divided by the largest, with negative results raised to 0: for -2 and 8
// the first gives -0.25 and ends at 0. If the largest is not above zero there is nothing to scale
// by, and every polygon gets the middle weight 0.5.
TEST_F(WorldMapOverlayTest, PolygonWeightsAreNormalisedAndClampedToTheUnitRange)
{
    const PolygonWeightCase cases[] = {
        {"scaled by the largest", "2, 4, 8", {0.25f, 0.5f, 1.0f}},
        {"all zero", "0, 0", {0.5f, 0.5f}},
        {"a negative value next to a positive one", "-2, 8", {0.0f, 1.0f}},
        {"all negative", "-3, -1", {0.5f, 0.5f}},
    };
    // One map serves all the cases, so the size check below also shows that an ingest replaces the
    // previous polygons instead of adding to them.
    auto map = makeMap();
    const int drought = layerIndex(*map, "DROUGHT");
    for (const PolygonWeightCase& c : cases) {
        QString body = QStringLiteral(R"({"polygons": [)");
        const QStringList values = QString::fromLatin1(c.values).split(QStringLiteral(", "));
        for (int i = 0; i < values.size(); ++i) {
            body += (i ? QStringLiteral(",") : QString()) +
                    QStringLiteral(R"({"ring": [[10, 10], [11, 10], [11, 11]], "intensity": %1})").arg(values[i]);
        }
        body += QStringLiteral("]}");
        map->ingestOverlayLayer(drought, body.toUtf8());
        const OverlayLayer& layer = map->overlayLayers[std::size_t(drought)];
        ASSERT_EQ(layer.values.size(), c.weights.size()) << c.name;
        for (std::size_t i = 0; i < c.weights.size(); ++i)
            EXPECT_FLOAT_EQ(layer.values[i], c.weights[i]) << c.name << " #" << i;
    }
}

// The words are found anywhere in the text and in either case, strongest first: "severe and
// extreme" weighs 1.0, and "non-severe" still counts as severe. Text without a known word, or no
// text, gets 0.45.
TEST_F(WorldMapOverlayTest, SeverityWordsWeighInTheirOrder)
{
    const std::pair<const char*, float> cases[] = {
        {"Extreme", 1.0f},  {"severe and extreme", 1.0f}, {"non-severe", 0.8f}, {"MODERATE", 0.55f},
        {"minor", 0.3f},    {"unknown", 0.45f},          {"", 0.45f},
    };
    for (const auto& [text, weight] : cases)
        EXPECT_FLOAT_EQ(WorldMapWindow::severityWeight(QLatin1String(text)), weight) << text;

    auto map = makeMap();
    const int alerts = layerIndex(*map, "WX ALERTS");
    map->ingestOverlayLayer(alerts, R"({"alerts": [
        {"polygon": [[30, -90], [31, -90], [31, -89]], "severity": "Moderate"},
        {"polygon": [[30, -90], [31, -90], [31, -89]], "severity": 3}]})");
    const OverlayLayer& layer = map->overlayLayers[std::size_t(alerts)];
    ASSERT_EQ(layer.values.size(), 2u);
    // Severity weights are kept as they are. Scaled by the largest, as intensities are, 0.55 would
    // have become 1.0. The numeric severity 3 is not text and weighs the same as an unknown word.
    EXPECT_FLOAT_EQ(layer.values[0], 0.55f);
    EXPECT_FLOAT_EQ(layer.values[1], 0.45f);
}

TEST_F(WorldMapOverlayTest, ShapesDropUnusableVerticesBeforeTheMinimumCount)
{
    auto map = makeMap();
    const int drought = layerIndex(*map, "DROUGHT");
    const int pipelines = layerIndex(*map, "PIPELINES");
    // Vertices here are latitude first, so 95 in the second ring and 200 in the third are out of
    // range, and [5] in the fourth is incomplete. The first two rings end with two vertices and
    // are dropped; the last two keep three and stay.
    map->ingestOverlayLayer(drought, R"({"polygons": [
        {"ring": [[10, 10], [11, 10]], "intensity": 1},
        {"ring": [[10, 10], [11, 10], [95, 10]], "intensity": 1},
        {"ring": [[10, 10], [11, 10], [11, 200], [12, 12]], "intensity": 2},
        {"ring": [[10, 10], [11, 10], [5], [12, 12]], "intensity": 4}]})");
    const OverlayLayer& polygons = map->overlayLayers[std::size_t(drought)];
    ASSERT_EQ(polygons.shapes.size(), 2u) << "a ring left with two usable vertices is no polygon";
    EXPECT_EQ(polygons.shapes[0].size(), 3u);
    // The vertex after the dropped one moves up into its place.
    EXPECT_DOUBLE_EQ(polygons.shapes[0][2].lat, 12.0);
    ASSERT_EQ(polygons.values.size(), 2u);
    // Intensity 2 over the largest, 4. Values have to stay aligned with the shapes that were kept,
    // so a dropped ring must not leave a value behind.
    EXPECT_FLOAT_EQ(polygons.values[0], 0.5f);

    // A line needs two usable vertices. The second loses one to latitude -91, which leaves the
    // third.
    map->ingestOverlayLayer(pipelines, R"({"pipelines": [
        {"line": [[10, 10]]}, {"line": [[10, 10], [-91, 0]]}, {"line": [[10, 10], [20, 20]]}]})");
    const OverlayLayer& lines = map->overlayLayers[std::size_t(pipelines)];
    ASSERT_EQ(lines.shapes.size(), 1u);
    EXPECT_DOUBLE_EQ(lines.shapes[0][1].lon, 20.0);
    EXPECT_TRUE(lines.values.empty());
}

TEST_F(WorldMapOverlayTest, FirstStartReadsAndWritesNothing)
{
    {
        auto map = makeMap();
        EXPECT_TRUE(map->globeMode);
        EXPECT_TRUE(map->layerEnabled[LayerQuakes]);
        EXPECT_FALSE(map->layerEnabled[LayerShipLanes]);
        // Settings are written behind the caller's back. Without this wait a write still on its
        // way would be missed, and the check below would pass too early.
        waitForSettingsBehind();
        EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("worldmap/globe")));
    }
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().contains(QStringLiteral("worldmap/globe"))) << "closing the window stores the view";
}

TEST_F(WorldMapOverlayTest, ViewStateRoundTripsThroughTheSettings)
{
    {
        auto map = makeMap();
        // Values other than those of a first start, so that a switch that was not restored is
        // noticed. The end of the scope closes the window, which stores them.
        map->globeMode = false;
        map->showSignals = false;
        map->showTradeFlows = true;
        map->layerEnabled[LayerShipLanes] = true;
        map->layerEnabled[LayerQuakes] = false;
        map->groupCollapsed[2] = true;
        map->overlayLayers[1].enabled = true;
        map->setChoroplethMode(Equity);
    }
    waitForSettingsBehind();
    testing_support::TestSettings settings;
    EXPECT_EQ(settings.value(QStringLiteral("worldmap/choro")).toInt(), 1);
    EXPECT_TRUE(settings.value(QStringLiteral("worldmap/gl_BUOYS")).toBool());
    // The built-in layers are keyed by number and the overlay layers by label, so renumbering the
    // first or renaming the second loses a stored switch.
    EXPECT_TRUE(settings.value(QStringLiteral("worldmap/layer_4")).toBool());
    // A layer that was left off has its key written too.
    EXPECT_TRUE(settings.contains(QStringLiteral("worldmap/gl_SUBSEA CABLES")));

    auto map = makeMap();
    EXPECT_FALSE(map->globeMode);
    EXPECT_FALSE(map->showSignals);
    EXPECT_TRUE(map->showTradeFlows);
    EXPECT_TRUE(map->layerEnabled[LayerShipLanes]);
    EXPECT_FALSE(map->layerEnabled[LayerQuakes]);
    EXPECT_TRUE(map->groupCollapsed[2]);
    // Neighbours that were not touched are checked as well: a value restored to the wrong index
    // would turn one of them on.
    EXPECT_FALSE(map->groupCollapsed[0]);
    EXPECT_TRUE(map->overlayLayers[1].enabled);
    EXPECT_FALSE(map->overlayLayers[0].enabled);
    EXPECT_EQ(map->choroplethMode, Equity);
}

TEST_F(WorldMapOverlayTest, StoredModeOutsideTheRangeIsClamped)
{
    // 7 lies above the last mode and comes back as Fx, -3 lies below the first and comes back as
    // Risk, and 1 is in range and stays Equity.
    const std::pair<int, int> cases[] = {{7, Fx}, {-3, Risk}, {1, Equity}};
    for (const auto& [stored, restored] : cases) {
        // The last map's close lands first: the file then holds what this case stores.
        waitForSettingsBehind();
        testing_support::TestSettings settings;
        settings.setValue(QStringLiteral("worldmap/globe"), true);
        settings.setValue(QStringLiteral("worldmap/choro"), stored);
        auto map = makeMap();
        EXPECT_EQ(map->choroplethMode, restored) << stored;
    }
}

} // namespace
} // namespace veltrane
