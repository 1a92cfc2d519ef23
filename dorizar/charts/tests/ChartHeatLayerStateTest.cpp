/*
 * Drives the heat state on its own, without a chart, and passes every moment in as plain
 * milliseconds, so no test waits for real time. Levels enter the memory through record, seed,
 * recordBook or recordSnapshot; settle and seed then decide whether a shown heat must be redrawn
 * and move the generation on when it must. On the drawing side, ask notes the key of the layer
 * wanted, accepts checks a finished build against that key, and install ties the layer to the view
 * last passed to requestView. The memory and the layer are separate: restart drops only the layer,
 * clear drops both.
 */
#include "charts/ChartHeatLayerState.h"

#include "charts/ChartHeatImage.h"
#include "charts/ChartRasterSurface.h"
#include "marketdata/DepthBook.h"

#include <QJsonArray>
#include <QJsonObject>

#include <QPainter>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace veltrane {
namespace {

// Fills both halves of a layer, picture and image, so neither is null. The image's pixels are
// never set, so a test may ask whether it is there but not what colour it has.
ChartHeatLayer wholeLayer()
{
    ChartHeatLayer layer;
    QPainter painter(&layer.picture);
    painter.drawLine(0, 0, 10, 10);
    // The painter must finish before the layer is returned: a QPicture holds its recording only
    // once the painter on it has ended, and the painter would otherwise still point at a local
    // object.
    painter.end();
    layer.image = QImage(8, 8, QImage::Format_ARGB32_Premultiplied);
    return layer;
}

// The episode lies wholly before the 10'000 the seeding test passes as the current time. The key
// is the only part that varies, so two calls with different keys give two levels.
std::vector<HeatSeedEpisode> oneEpisode(int64_t key)
{
    HeatSeedEpisode seed;
    seed.key = key;
    seed.episode = {1'000, 2'000, 40};
    seed.startAsRead = 1'000;
    return {seed};
}

TEST(ChartHeatLayerStateTest, LiveBooksRepaintAShownHeatAtMostOnceEveryFiveSeconds)
{
    struct Step {
        const char* name;
        bool touched;
        bool shown;
        int64_t nowMs;
        bool repaint;
    };
    // All steps run on one state, so each depends on the repaints before it. The five seconds
    // count from the last repaint, not from the last refused book: 12'000 is refused, yet 15'000
    // repaints because it is exactly 5'000 after 10'000. A refused step leaves that time alone.
    const std::vector<Step> steps = {
        {"first change", true, true, 10'000, true},
        {"2 s later", true, true, 12'000, false},
        {"5 s after the last", true, true, 15'000, true},
        {"a book that changed nothing", false, true, 30'000, false},
        {"heat switched off", true, false, 40'000, false},
        {"shown again", true, true, 40'001, true},
    };
    ChartHeatLayerState heat;
    uint64_t generation = heat.generation();
    for (const Step& k : steps) {
        EXPECT_EQ(heat.settle(k.touched, k.shown, k.nowMs), k.repaint) << k.name;
        // The generation may move only together with a repaint; a refused step that moved it would
        // make the next comparison fail.
        if (k.repaint)
            ++generation;
        EXPECT_EQ(heat.generation(), generation) << k.name;
    }
}

TEST(ChartHeatLayerStateTest, EveryBookLeavesTheMemoryWithinItsCap)
{
    ChartHeatLayerState heat;
    // Prices one point apart give separate keys, ten more than the cap. The size starts at 1
    // because a level of size 0 is not readable. record must accept the levels past the cap too;
    // the size is checked only after settle.
    for (int i = 0; i < kMaxHeatLevels + 10; ++i)
        ASSERT_TRUE(heat.record(DepthHeatStore::keyFor(100.0 + i), uint32_t(1 + i), 1'000));
    heat.settle(true, false, 1'000);
    EXPECT_EQ(heat.store().size(), kMaxHeatLevels) << "held within the cap even while the heat is off";
}

TEST(ChartHeatLayerStateTest, RecordedEpisodesShowAtOnceOnlyWhileTheHeatIsShown)
{
    ChartHeatLayerState heat;
    const uint64_t before = heat.generation();
    EXPECT_FALSE(heat.seed(oneEpisode(DepthHeatStore::keyFor(101.0)), 10'000, false));
    EXPECT_EQ(heat.generation(), before);
    EXPECT_EQ(heat.store().size(), 1) << "kept for when the heat is shown";
    // Another price than before, so this call really adds a level and the true result comes from
    // the heat being shown.
    EXPECT_TRUE(heat.seed(oneEpisode(DepthHeatStore::keyFor(102.0)), 10'000, true));
    EXPECT_EQ(heat.generation(), before + 1);
    EXPECT_FALSE(heat.seed({}, 10'000, true)) << "nothing changed";
}

TEST(ChartHeatLayerStateTest, ClearingEmptiesTheMemoryAndRestartingKeepsIt)
{
    ChartHeatLayerState heat;
    heat.record(DepthHeatStore::keyFor(100.0), 5, 1'000);
    heat.install(wholeLayer());
    // Read after record and install, so whatever those two do to the generation stays out of the
    // count. From here restart adds one and clear adds one more.
    const uint64_t before = heat.generation();
    heat.restart();
    EXPECT_FALSE(heat.hasLayer());
    EXPECT_EQ(heat.store().size(), 1);
    EXPECT_EQ(heat.generation(), before + 1);

    // restart has dropped the first layer, so a new one is needed for clear to have something to
    // drop.
    heat.install(wholeLayer());
    heat.clear();
    EXPECT_FALSE(heat.hasLayer());
    EXPECT_EQ(heat.store().size(), 0);
    EXPECT_EQ(heat.generation(), before + 2);
}

TEST(ChartHeatLayerStateTest, TheLayerIsAskedForOnANewKeyOrWhenMissingAndNotBuilding)
{
    struct Step {
        const char* name;
        uint64_t key;
        bool building;
        bool installBefore;
        bool asks;
    };
    // The steps build on each other. Key 7 is new at first and asks; while a build runs the same
    // key stays quiet, and it asks again once that build has ended with no layer. Key 8 asks
    // although a build runs and a layer is present, because a new key outweighs both.
    const std::vector<Step> steps = {
        {"no layer yet", 7, false, false, true},
        {"no layer, a build runs", 7, true, false, false},
        {"no layer, the build ended with none", 7, false, false, true},
        {"a whole layer for the same key", 7, false, true, false},
        {"another key", 8, true, false, true},
    };
    ChartHeatLayerState heat;
    for (const Step& k : steps) {
        if (k.installBefore)
            heat.install(wholeLayer());
        EXPECT_EQ(heat.ask(k.key, k.building), k.asks) << k.name;
        // The key is noted even when no build is asked for.
        EXPECT_EQ(heat.key(), k.key) << k.name;
    }
}

TEST(ChartHeatLayerStateTest, ABuiltLayerIsTakenOnlyForTheLastKeyWhileThereIsHeat)
{
    ChartHeatLayerState heat;
    heat.ask(5, false);
    EXPECT_FALSE(heat.accepts(5)) << "an empty memory";
    heat.record(DepthHeatStore::keyFor(100.0), 5, 1'000);
    EXPECT_TRUE(heat.accepts(5));
    // The key moves on although a build runs, which is what makes the result for key 5 too late.
    heat.ask(6, true);
    EXPECT_FALSE(heat.accepts(5)) << "a newer key was asked meanwhile";
    EXPECT_TRUE(heat.accepts(6));
}

TEST(ChartHeatLayerStateTest, AnInstalledLayerBelongsToTheViewItWasRequestedFor)
{
    ChartHeatLayerState heat;
    heat.requestView(41);
    EXPECT_FALSE(heat.shownFor(41)) << "nothing installed";
    heat.install(wholeLayer());
    EXPECT_TRUE(heat.shownFor(41));
    EXPECT_FALSE(heat.shownFor(42));
    EXPECT_EQ(heat.installed(), 1u);
    // A request alone does not change which view the present layer belongs to; the view is taken
    // over at install. Otherwise the old picture would pass for the new view while its layer is
    // still being built.
    heat.requestView(42);
    EXPECT_TRUE(heat.shownFor(41)) << "until the next layer lands";
    heat.install(wholeLayer());
    EXPECT_TRUE(heat.shownFor(42));
    EXPECT_EQ(heat.installed(), 2u);
    heat.dropLayer();
    EXPECT_FALSE(heat.shownFor(42));
    EXPECT_TRUE(heat.image().isNull());
    EXPECT_TRUE(heat.picture().isNull());
}

TEST(ChartHeatLayerStateTest, OnlyTheReadableLevelsOfABookReachTheMemory)
{
    // Each form carries two readable levels (100 on the bid, 101 on the ask) among unreadable ones.
    QJsonArray bids{QJsonObject{{"price", 100.0}, {"size", 5}}, QJsonObject{{"price", 0.0}, {"size", 5}},
                    QJsonObject{{"price", -1.0}, {"size", 5}}, QJsonObject{{"price", 99.0}, {"size", 0}},
                    QJsonObject{{"size", 3}}};
    // The last bid has no price at all, which only the JSON form can express. The parsed book
    // carries NaN in its place, since a JSON number cannot be NaN.
    const QJsonObject payload{{"bids", bids}, {"asks", QJsonArray{QJsonObject{{"price", 101.0}, {"size", 2}}}}};
    DepthBook book;
    book.bids = {{100.0, 5}, {0.0, 5}, {-1.0, 5}, {std::numeric_limits<double>::quiet_NaN(), 5}, {99.0, 0}};
    book.asks = {{101.0, 2}};

    for (const bool parsed : {false, true}) {
        // A fresh state for each form, or the second would find the two levels the first one left.
        ChartHeatLayerState heat;
        EXPECT_TRUE(parsed ? heat.recordBook(book, 1'000) : heat.recordSnapshot(payload, 1'000)) << parsed;
        EXPECT_EQ(heat.store().size(), 2) << parsed;
        EXPECT_NE(heat.store().level(DepthHeatStore::keyFor(100.0)), nullptr) << parsed;
        EXPECT_NE(heat.store().level(DepthHeatStore::keyFor(101.0)), nullptr) << parsed;
    }

    ChartHeatLayerState empty;
    const QJsonObject zeroPrice{{"bids", QJsonArray{QJsonObject{{"price", 0.0}, {"size", 4}}}}};
    EXPECT_FALSE(empty.recordSnapshot(zeroPrice, 1'000));
    DepthBook unreadable;
    unreadable.asks = {{-5.0, 3}};
    EXPECT_FALSE(empty.recordBook(unreadable, 1'000));
    EXPECT_EQ(empty.store().size(), 0);
}

// The painter arrives stretched two-fold down, as it is while the range eases.
TEST(ChartHeatLayerStateTest, TheImageIsBlittedShiftedOnTheSurfaceOrDrawnInThePaintersStretch)
{
    struct Case {
        const char* name;
        bool withImage;
        bool blit;
        QPoint heat;
        QPoint clear;
    };
    // The image is 4 by 4, the shift 5 and the stretch two-fold in height. Blitted, it covers
    // columns 5 to 8 and rows 0 to 3, so (5, 3) is red and (2, 6) stays white. Drawn, it covers
    // columns 0 to 3 and rows 0 to 7, so (2, 6) is red, and (7, 1) would turn red only if the
    // shift were applied as well.
    const std::vector<Case> cases = {
        {"blitted: the shift moves it, the stretch does not", true, true, QPoint(5, 3), QPoint(2, 6)},
        {"drawn: the stretch holds, the shift is the painter's", true, false, QPoint(2, 6), QPoint(7, 1)},
        {"no image: nothing drawn", false, true, QPoint(-1, -1), QPoint(5, 3)},
    };
    ChartRasterSurface surface;
    surface.width = 20;
    surface.height = 10;
    surface.dpr = 1;
    QImage heatImage(4, 4, QImage::Format_ARGB32_Premultiplied);
    heatImage.fill(Qt::red);
    for (const Case& k : cases) {
        ChartHeatLayerState heat;
        if (k.withImage)
            heat.setLayerForTest(heatImage, QPicture());
        QImage target(20, 10, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::white);
        QPainter painter(&target);
        painter.scale(1, 2);
        heat.paint(painter, surface, 5, k.blit);
        painter.end();
        // A negative point means no heat is expected anywhere, so only the clear pixel is checked.
        if (k.heat.x() >= 0)
            EXPECT_EQ(target.pixelColor(k.heat), QColor(Qt::red)) << k.name;
        EXPECT_EQ(target.pixelColor(k.clear), QColor(Qt::white)) << k.name;
    }
}

// The base shows the heat only while the map is on, bars are in view and the view is still,
// and only the layer made for the view it shows.
TEST(ChartHeatLayerStateTest, TheBaseShowsTheHeatOnlyOfItsOwnViewWhileStill)
{
    struct Case {
        const char* name;
        bool enabled, barsInView, viewMoving;
        uint64_t viewKey;
        bool shown;
    };
    // Each case after the first changes one condition of the first, so a refusal has a single
    // cause.
    const std::vector<Case> cases = {
        {"on, still, its view", true, true, false, 41, true},
        {"off", false, true, false, 41, false},
        {"no bars in view", true, false, false, 41, false},
        {"the view moves", true, true, true, 41, false},
        {"another view", true, true, false, 42, false},
    };
    ChartHeatLayerState heat;
    heat.requestView(41);
    heat.install(wholeLayer());
    for (const Case& c : cases)
        EXPECT_EQ(heat.showsInBase(c.viewKey, c.enabled, c.barsInView, c.viewMoving), c.shown) << c.name;
    heat.dropLayer();
    EXPECT_FALSE(heat.showsInBase(41, true, true, false)) << "no layer";
}

} // namespace
} // namespace veltrane
