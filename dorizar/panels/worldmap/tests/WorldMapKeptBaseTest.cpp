// The flat map copied from the image kept for its view gives the pixels of replaying the
// recorded picture, and the image is drawn again exactly when something it shows changed.
#include "WorldMapTestSupport.h"

#include <QTest>

#include <algorithm>
#include <cmath>

#include <functional>

namespace veltrane {
namespace {

class WorldMapKeptBaseTest : public worldmap_test::WorldMapTest {};

WorldMarketQuote keptBaseQuote(const char* symbol, double change)
{
    WorldMarketQuote quote;
    quote.symbol = QLatin1String(symbol);
    quote.change = change;
    quote.valid = true;
    return quote;
}

// The flat map as the frame drew it before it kept an image: the background filled, then
// the picture and the countries replayed under the view's pan and scale.
QImage replayedFlatBase(const WorldMapWindow& map, QImage::Format format, QPoint shift, const QColor& background)
{
    QImage image(map.viewWidth, map.viewHeight, format);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    painter.translate(shift);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(0, 0, map.viewWidth, map.viewHeight), background);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing, true);
    map.replayBasePicture(painter);
    return image;
}

QImage servedFlatBaseOnce(WorldMapWindow& map, QImage::Format format, QPoint shift, const QColor& background)
{
    // As the frame does before its base map.
    if (map.basePictureDirty || !map.basePicture)
        map.rebuildBasePicture();
    QImage image(map.viewWidth, map.viewHeight, format);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    painter.translate(shift);
    map.paintFlatBase(painter, background);
    return image;
}

// What the frame shows once the pool has drawn the view.
QImage servedFlatBase(WorldMapWindow& map, QImage::Format format, QPoint shift, const QColor& background)
{
    QImage image = servedFlatBaseOnce(map, format, shift, background);
    if (!map.flatBaseDrawPending())
        return image;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !map.flatBaseDrawPending(); }, 10000));
    return servedFlatBaseOnce(map, format, shift, background);
}

int keptBaseDifferingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            count += rowA[x] != rowB[x] ? 1 : 0;
    }
    return count;
}

TEST_F(WorldMapKeptBaseTest, KeptFlatMapGivesTheSamePixelsAsReplayingThePicture)
{
    struct Case {
        const char* name;
        std::function<void(WorldMapWindow&)> change;
        QImage::Format format;
        QPoint shift;
        QColor background;
        bool redrawn;
    };
    const auto argb = QImage::Format_ARGB32_Premultiplied;
    const QColor dark(0x02, 0x02, 0x02);
    const QColor white(Qt::white);
    const Case cases[] = {
        {"the view of the first frame", [](WorldMapWindow&) {}, argb, {}, dark, false},
        {"zoomed in and panned", [](WorldMapWindow& m) { m.flatZoom = 2.0; m.panX = -300.0; m.panY = -50.0; }, argb, {}, dark, true},
        {"panned sideways by whole pixels", [](WorldMapWindow& m) { m.panX -= 17.0; }, argb, {}, dark, true},
        {"panned up by part of a pixel", [](WorldMapWindow& m) { m.panY -= 0.25; }, argb, {}, dark, true},
        {"zoom alone", [](WorldMapWindow& m) { m.flatZoom = 3.3; }, argb, {}, dark, true},
        {"the globe and back", [](WorldMapWindow& m) {
             m.globeMode = true;
             worldmap_test::WorldMapTest::renderFrame(m);
             m.globeMode = false;
         }, argb, {}, dark, false},
        {"another background over the same picture", [](WorldMapWindow&) {}, argb, {}, white, true},
        {"theme switched as the shell does", [](WorldMapWindow& m) {
             setThemeMode(1);
             m.basePictureDirty = true;
         }, argb, {}, white, true},
        {"map mode", [](WorldMapWindow& m) {
             m.worldMarkets = {keptBaseQuote("SPX", 0.04), keptBaseQuote("DAX", -0.02)};
             m.setChoroplethMode(Equity);
         }, argb, {}, white, true},
        {"tones of the current mode", [](WorldMapWindow& m) {
             m.worldMarkets = {keptBaseQuote("SPX", -0.04)};
             m.rebuildCountryTones();
         }, argb, {}, white, true},
        {"a recording put in from outside", [](WorldMapWindow& m) {
             auto scene = std::make_shared<FlatMapScene>(*m.basePicture);
             std::fill(scene->countryFills.begin(), scene->countryFills.end(), QColor(40, 120, 200));
             m.basePicture = scene;
         }, argb, {}, white, true},
        {"a resize", [](WorldMapWindow& m) {
             resizeMap(m, 1001, 499);
             m.clampPan();
         }, argb, {}, white, true},
        {"a target under a transform is replayed", [](WorldMapWindow&) {}, argb, {7, -3}, white, false},
        {"the kept view after a replayed frame", [](WorldMapWindow&) {}, argb, {}, white, false},
        {"another image format", [](WorldMapWindow&) {}, QImage::Format_RGB32, {}, white, true},
    };
    auto map = makeMap(801, 601);
    map->globeMode = false;
    renderFrame(*map);
    ASSERT_EQ(map->keptBaseRedraws(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(*map);
        const int redraws = map->keptBaseRedraws();
        const QImage served = servedFlatBase(*map, c.format, c.shift, c.background);
        EXPECT_EQ(map->keptBaseRedraws(), redraws + (c.redrawn ? 1 : 0));
        EXPECT_EQ(keptBaseDifferingPixels(served, replayedFlatBase(*map, c.format, c.shift, c.background)), 0);
    }
}

// Moving the view never draws the survey outlines on the GUI thread: the frame shows the
// kept image moved, and the pool's drawing of the view replaces it.
TEST_F(WorldMapKeptBaseTest, AMovedViewShowsTheKeptImageMovedUntilThePoolHasDrawnIt)
{
    auto map = makeMap(801, 601);
    map->globeMode = false;
    map->flatZoom = 2.0;
    map->panX = -400.0;
    map->clampPan();
    const QColor dark(0x02, 0x02, 0x02);
    const auto argb = QImage::Format_ARGB32_Premultiplied;
    const QImage before = servedFlatBase(*map, argb, {}, dark);
    const int redraws = map->keptBaseRedraws();

    map->panX -= 17.0;
    const QImage moved = servedFlatBaseOnce(*map, argb, {}, dark);
    ASSERT_TRUE(map->flatBaseDrawPending());
    EXPECT_EQ(map->keptBaseRedraws(), redraws) << "nothing drawn on the GUI thread";
    int differing = 0;
    for (int y = 0; y < map->viewHeight; y += 7)
        for (int x = 0; x + 17 < map->viewWidth; x += 5)
            differing += moved.pixel(x, y) != before.pixel(x + 17, y) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "a whole-pixel move shows the kept pixels shifted";

    ASSERT_TRUE(QTest::qWaitFor([&] { return !map->flatBaseDrawPending(); }, 10000));
    EXPECT_EQ(map->keptBaseRedraws(), redraws + 1);
    EXPECT_EQ(keptBaseDifferingPixels(servedFlatBaseOnce(*map, argb, {}, dark), replayedFlatBase(*map, argb, {}, dark)), 0);
}

// A new map's first frame and a resized view's draw no outlines on the GUI thread: the
// first shows the background, the resized one the kept image scaled to the new size,
// until the pool has drawn the view.
TEST_F(WorldMapKeptBaseTest, AResizedViewShowsTheKeptImageScaledUntilThePoolHasDrawnIt)
{
    auto map = makeMap(801, 601);
    map->globeMode = false;
    map->flatZoom = 1.0;
    map->clampPan();
    const QColor dark(0x02, 0x02, 0x02);
    const auto argb = QImage::Format_ARGB32_Premultiplied;
    const QImage first = servedFlatBaseOnce(*map, argb, {}, dark);
    ASSERT_TRUE(map->flatBaseDrawPending());
    EXPECT_EQ(map->keptBaseRedraws(), 0) << "nothing drawn on the GUI thread";
    QImage background(first.size(), argb);
    background.fill(dark);
    EXPECT_EQ(keptBaseDifferingPixels(first, background), 0);
    const QImage before = servedFlatBase(*map, argb, {}, dark);
    const int redraws = map->keptBaseRedraws();
    ASSERT_EQ(redraws, 1);

    resizeMap(*map, 1602, 1202);
    map->clampPan();
    const QImage resized = servedFlatBaseOnce(*map, argb, {}, dark);
    ASSERT_TRUE(map->flatBaseDrawPending());
    EXPECT_EQ(map->keptBaseRedraws(), redraws) << "nothing drawn on the GUI thread";
    int differing = 0;
    int sampled = 0;
    for (int y = 0; y < 601; y += 7)
        for (int x = 0; x < 801; x += 5, ++sampled)
            differing += resized.pixel(2 * x, 2 * y) != before.pixel(x, y) ? 1 : 0;
    EXPECT_LT(differing, sampled / 100) << "the kept pixels at twice the size";

    ASSERT_TRUE(QTest::qWaitFor([&] { return !map->flatBaseDrawPending(); }, 10000));
    EXPECT_EQ(map->keptBaseRedraws(), redraws + 1);
    EXPECT_EQ(keptBaseDifferingPixels(servedFlatBaseOnce(*map, argb, {}, dark), replayedFlatBase(*map, argb, {}, dark)), 0);
}

// The whole frame after a resize: the flat map and the point layers kept for the old size
// stand in, and the pool draws both for the new one.
TEST_F(WorldMapKeptBaseTest, TheFrameAfterAResizeLeavesEveryKeptLayerToThePool)
{
    auto map = makeMap(801, 601);
    map->globeMode = false;
    map->layerEnabled.fill(true);
    for (int i = 0; i < 500; ++i) {
        FireMarker fire;
        fire.lat = -60.0 + (i % 120);
        fire.lon = -170.0 + (i % 340);
        fire.frp = 10.0;
        map->wildfires.push_back(fire);
    }
    renderFrame(*map);
    const int base = map->keptBaseRedraws();
    const int layers = map->keptLayerRedraws();
    ASSERT_GT(layers, 0);

    resizeMap(*map, 1400, 900);
    renderOnce(*map);
    EXPECT_TRUE(map->flatBaseDrawPending());
    EXPECT_TRUE(map->layerDrawPending());
    EXPECT_EQ(map->keptBaseRedraws(), base) << "nothing drawn on the GUI thread";
    EXPECT_EQ(map->keptLayerRedraws(), layers);

    renderFrame(*map);
    EXPECT_EQ(map->keptBaseRedraws(), base + 1);
    EXPECT_GT(map->keptLayerRedraws(), layers);
}

// The flat map at full screen draws only what a pixel can show: the level of detail
// follows the zoom, and countries outside the view are left out.
TEST_F(WorldMapKeptBaseTest, TheLevelOfDetailFollowsTheZoom)
{
    EXPECT_EQ(FlatMapGeometry::levelForScale(1920.0 / 3600.0), 2u);
    EXPECT_EQ(FlatMapGeometry::levelForScale(8.0 * 1920.0 / 3600.0), 0u);
    EXPECT_EQ(FlatMapGeometry::levelForScale(700.0 / 3600.0), 3u);

    auto map = makeMap(801, 601);
    map->rebuildBasePicture();
    const FlatMapGeometry& geometry = *map->basePicture->geometry;
    std::size_t previous = 0;
    for (std::size_t level = 0; level < FlatMapGeometry::kTolerances.size(); ++level) {
        const std::vector<FlatCountry>& countries = geometry.level(level);
        ASSERT_EQ(countries.size(), map->countriesFine.size()) << "no country is lost to simplifying";
        std::size_t points = 0;
        for (const FlatCountry& c : countries) {
            points += c.points.size();
            for (std::size_t r = 0; r < c.runStarts.size(); ++r) {
                const std::size_t end = r + 1 < c.runStarts.size() ? c.runStarts[r + 1] : c.points.size();
                EXPECT_GE(end - c.runStarts[r], 2u);
            }
        }
        if (level > 0) {
            EXPECT_LT(points, previous) << "level " << level;
        }
        previous = points;
    }
}

TEST_F(WorldMapKeptBaseTest, SimplifyingSplitsAtTheAntimeridianAndKeepsSmallIslands)
{
    // Fiji's kind of ring: across 180 degrees, and a speck that simplifies to nothing.
    const GeoRing across{{178.0, -17.0}, {179.5, -16.5}, {-179.5, -16.6}, {-178.0, -17.2}, {179.0, -18.0}};
    const std::vector<std::vector<QPointF>> runs = simplifiedRuns(across, 50.0);
    ASSERT_EQ(runs.size(), 3u);
    for (const auto& run : runs)
        for (std::size_t i = 1; i < run.size(); ++i)
            EXPECT_LT(std::fabs(run[i].x() - run[i - 1].x()), 1800.0) << "no streak across the map";

    const GeoRing speck{{10.0, 10.0}, {10.001, 10.0}, {10.001, 10.001}, {10.0, 10.001}, {10.0, 10.0}};
    const std::vector<std::vector<QPointF>> kept = simplifiedRuns(speck, 3.5);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].size(), 3u) << "a closed speck keeps a point between its ends";
}

} // namespace
} // namespace veltrane
