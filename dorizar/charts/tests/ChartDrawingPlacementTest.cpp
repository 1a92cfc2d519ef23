/*
 * Checks how clicks on a chart become the anchors of a drawing and what is painted while that
 * drawing is unfinished. The first tests drive a bare placement with price and time points:
 * clickTwo and clickThree store anchors until the last click hands them over, and beginMeasure and
 * moveMeasure keep a ruler beside them. The fixture adds a frame of twenty bars with known pixel
 * positions, so previews painted into a black image can be probed at computed points. Where the
 * cases of a table share one placement, clear or a new begin call separates them.
 */
#include "ChartOwnerFixture.h"

#include "charts/ChartDrawingPlacement.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

using PlacementPoint = ChartDrawingPlacement::Point;

// clickTwo answers with an optional: empty while the first anchor waits in pendingFirst, filled by
// the second click, which also empties the store. Because of that reset the third click, at 4990,
// returns nothing instead of pairing with 5010.
TEST(ChartDrawingPlacementTest, TheSecondClickOfATwoClickToolGivesBothAnchors)
{
    ChartDrawingPlacement placement;
    EXPECT_EQ(placement.anchorCount(), 0);
    EXPECT_FALSE(placement.clickTwo({5000, 1'000}).has_value()) << "the first click is only stored";
    ASSERT_TRUE(placement.pendingFirst().has_value());
    EXPECT_DOUBLE_EQ(placement.pendingFirst()->price, 5000);
    EXPECT_EQ(placement.anchorCount(), 1);
    EXPECT_TRUE(placement.placing());

    const auto anchors = placement.clickTwo({5010, 2'000});
    ASSERT_TRUE(anchors.has_value());
    EXPECT_DOUBLE_EQ(anchors->first.price, 5000);
    EXPECT_EQ(anchors->first.timeMs, 1'000);
    EXPECT_DOUBLE_EQ(anchors->second.price, 5010);
    EXPECT_EQ(anchors->second.timeMs, 2'000);
    EXPECT_FALSE(placement.pendingFirst().has_value()) << "the placement ended";
    EXPECT_EQ(placement.anchorCount(), 0);
    EXPECT_FALSE(placement.clickTwo({4990, 3'000}).has_value()) << "the next click starts a new one";
}

TEST(ChartDrawingPlacementTest, AThreeClickToolCountsItsAnchorsAndHandsOverAllThree)
{
    struct Step {
        PlacementPoint at;
        bool done;
        int stage;
    };
    // One placement takes all four clicks, so the order of the rows matters. The stage is the
    // number of stored anchors: 1, 2, back to 0 when the third click hands them over, then 1 again
    // for the fourth.
    const std::vector<Step> steps = {
        {{5000, 1'000}, false, 1}, {{5010, 2'000}, false, 2}, {{4995, 3'000}, true, 0},
        {{4980, 4'000}, false, 1},
    };
    ChartDrawingPlacement placement;
    for (size_t i = 0; i < steps.size(); ++i) {
        const auto anchors = placement.clickThree(steps[i].at);
        EXPECT_EQ(anchors.has_value(), steps[i].done) << "click " << i;
        EXPECT_EQ(placement.stage(), steps[i].stage) << "click " << i;
        EXPECT_EQ(placement.anchorCount(), steps[i].stage) << "click " << i;
        // Only the third click gets past this line, so the values below are those of the first
        // three rows. The fourth anchor stays stored for the check after the loop.
        if (!anchors)
            continue;
        EXPECT_DOUBLE_EQ(anchors->first.price, 5000);
        EXPECT_EQ(anchors->second.timeMs, 2'000);
        EXPECT_DOUBLE_EQ(anchors->third.price, 4995);
        EXPECT_EQ(anchors->third.timeMs, 3'000);
    }
    EXPECT_DOUBLE_EQ(placement.stagePoint(0).price, 4980) << "a new placement's first anchor";
}

TEST(ChartDrawingPlacementTest, TheRulerFollowsOnlyWhileItIsShownAndClearDropsEverything)
{
    ChartDrawingPlacement placement;
    // Moving comes before any beginMeasure here, and must neither show a ruler nor leave an end
    // price behind.
    placement.moveMeasure({5010, 2'000});
    EXPECT_FALSE(placement.measure().active) << "no ruler, nothing to move";
    EXPECT_DOUBLE_EQ(placement.measure().endPrice, 0) << "a hidden ruler keeps no end";
    EXPECT_FALSE(placement.placing());

    placement.beginMeasure({5000, 1'000});
    EXPECT_TRUE(placement.placing());
    EXPECT_DOUBLE_EQ(placement.measure().endPrice, 5000) << "a ruler starts with no length";
    placement.moveMeasure({5010, 2'000});
    EXPECT_DOUBLE_EQ(placement.measure().startPrice, 5000);
    EXPECT_EQ(placement.measure().startMs, 1'000);
    EXPECT_DOUBLE_EQ(placement.measure().endPrice, 5010);
    EXPECT_EQ(placement.measure().endMs, 2'000);

    // Leaves a two-click anchor, a three-click anchor, a ruler and a zone start standing at once,
    // so that clear has something of each kind to meet. Without the clicks, the anchor checks
    // below would also hold for an untouched placement.
    placement.clickTwo({5000, 1'000});
    placement.clickThree({5000, 1'000});
    placement.beginZone(4990);
    placement.clear();
    EXPECT_FALSE(placement.placing());
    EXPECT_EQ(placement.anchorCount(), 0);
    EXPECT_FALSE(placement.pendingFirst().has_value());
    EXPECT_FALSE(placement.measure().active);
    // Had the click before clear survived, this one would be the second and the stage would read
    // 2.
    EXPECT_FALSE(placement.clickThree({4000, 9'000}).has_value()) << "the three-click count starts over";
    EXPECT_EQ(placement.stage(), 1);
    EXPECT_DOUBLE_EQ(placement.zoneStartPrice(), 4990) << "the zone start is the press's, kept for its release";
}

// Twenty one-minute bars on a 400 x 300 plot from x = 8, 20 px a bar, prices 100 to 110
// from the bottom to the top: bar i's centre is at 8 + (i + 0.5) * 20, price p at
// (110 - p) * 30.
class ChartDrawingPlacementPreviewTest : public ::testing::Test {
protected:
    // A multiple of 60'000, so each bar of the fixture starts on a whole minute.
    static constexpr int64_t kStartMs = 1'700'000'040'000;

    ChartDrawingPlacementPreviewTest()
    {
        testing_support::chartTestApp();
        for (int i = 0; i < 20; ++i) {
            ChartV2Bar bar{};
            bar.time = timeOf(i);
            bars.push_back(bar);
        }
        // Taken after the loop on purpose: push_back may move the vector's storage, and this
        // pointer would then dangle. Tests may change bars in place, but must not add any without
        // setting the pointer and the count again.
        series.bars = bars.data();
        series.bar_count = bars.size();
        ChartViewState view;
        view.barCount = 20;
        view.barSpacing = 20;
        // The viewport and the plain fields below describe the same plot, price range and bar
        // spacing twice. A change to one has to be made to the other, and to at(), or the expected
        // pixels no longer match what is painted.
        frame.viewport = makeViewport(view, ChartPlotGeometry{8, 0, 400, 300, 0, false}, 100, 110);
        frame.plot = QRectF(8, 0, 400, 300);
        frame.low = 100;
        frame.high = 110;
        frame.series = &series;
        frame.viewBars = 20;
        frame.visibleCount = 20;
        frame.barSpacing = 20;
    }

    static int64_t timeOf(int bar) { return kStartMs + bar * 60'000; }
    // For example, at(3, 105) is x = 8 + 3.5 * 20 = 78 and y = 5 * 30 = 150. Prices grow upwards
    // while y grows downwards, hence the subtraction from 110.
    static QPointF at(int bar, double price) { return {8 + (bar + 0.5) * 20, (110 - price) * 30}; }

    // The image is larger than the plot, which ends at x = 408 and y = 300, and starts out black,
    // so a pixel of another colour was painted by paintPreview.
    QImage preview(ChartPlacementShape shape, bool zonePlacing, const QPointF& pointer) const
    {
        QImage image(420, 320, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        placement.paintPreview(painter, frame, shape, zonePlacing, pointer);
        return image;
    }
    // Looks at the 3 x 3 pixels around the point, so a thin line that rounding moved by one pixel
    // still counts. The point has to lie at least one pixel inside the image: beyond the edge
    // pixelColor gives an invalid colour, which differs from black and would read as ink.
    static bool inked(const QImage& image, const QPointF& point)
    {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (image.pixelColor(int(point.x()) + dx, int(point.y()) + dy) != QColor(Qt::black))
                    return true;
            }
        }
        return false;
    }

    // The fixture owns the bars; series points into them and frame points to series, so all three
    // have to live equally long.
    std::vector<ChartV2Bar> bars;
    ChartV2Result series{};
    ChartDrawingFrame frame;
    ChartDrawingPlacement placement;
};

TEST_F(ChartDrawingPlacementPreviewTest, AHeldAngleTurnsAboutTheFirstAnchorOnAFrameThatPlaces)
{
    EXPECT_FALSE(placement.angleAnchor(frame)) << "no first anchor yet";
    placement.clickTwo({105, timeOf(3)});
    const std::optional<QPointF> anchor = placement.angleAnchor(frame);
    ASSERT_TRUE(anchor);
    EXPECT_NEAR(anchor->x(), at(3, 105).x(), 1e-3);
    EXPECT_NEAR(anchor->y(), at(3, 105).y(), 1e-3);
    // Works on a copy, so the anchor is still placed and the missing bars alone explain the empty
    // result.
    ChartDrawingFrame noBars = frame;
    noBars.visibleCount = 0;
    EXPECT_FALSE(placement.angleAnchor(noBars)) << "nothing is placed on a frame without bars";
}

TEST_F(ChartDrawingPlacementPreviewTest, ThePreviewStretchesFromPlacedAnchorsOnly)
{
    // Each shape looks at its own click count: a pending two-click anchor does not stretch a
    // three-anchor shape, and a level or no tool does not stretch whatever is stored. The counts
    // stay below the completing click, since a second clickTwo or a third clickThree would hand
    // over the anchors and leave nothing pending.
    const struct {
        const char* name;
        ChartPlacementShape shape;
        int twoClicks;
        int threeClicks;
        bool stretches;
    } cases[] = {
        {"a line before its first click", ChartPlacementShape::Line, 0, 0, false},
        {"a line after it", ChartPlacementShape::Line, 1, 0, true},
        {"a box after it", ChartPlacementShape::Box, 1, 0, true},
        {"three anchors after the first", ChartPlacementShape::ThreeAnchors, 0, 1, true},
        {"three anchors after the second", ChartPlacementShape::ThreeAnchors, 0, 2, true},
        {"three anchors with a two-click anchor", ChartPlacementShape::ThreeAnchors, 1, 0, false},
        {"a level", ChartPlacementShape::Horizontal, 1, 1, false},
        {"no tool", ChartPlacementShape::None, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        placement.clear();
        for (int i = 0; i < c.twoClicks; ++i)
            placement.clickTwo({105, timeOf(2)});
        for (int i = 0; i < c.threeClicks; ++i)
            placement.clickThree({105, timeOf(2 + i)});
        EXPECT_EQ(placement.stretches(c.shape), c.stretches);
    }
}

TEST_F(ChartDrawingPlacementPreviewTest, ThePreviewJoinsThePlacedAnchorToThePointerInItsShape)
{
    // Anchor at bar 2, 102; pointer at bar 12, 108.
    const QPointF pointer = at(12, 108);
    // In pixels the anchor is at (58, 240) and the pointer at (258, 60), so the line's middle is
    // (158, 150) and the box corner (258, 240). The corner is far from the diagonal, which lets
    // one probe tell a box from a line.
    const QPointF onLine = (at(2, 102) + pointer) / 2;
    const QPointF boxCorner(at(12, 108).x(), at(2, 102).y());
    // The two probes at x = 20 lie left of both the anchor and the pointer, so they find ink only
    // if the level or the zone edge runs on across the plot. The zone edge for 101 is at y = 9 *
    // 30 = 270.
    const struct {
        const char* name;
        ChartPlacementShape shape;
        bool zonePlacing;
        QPointF probe;
        bool inked;
    } cases[] = {
        {"a line's middle", ChartPlacementShape::Line, false, onLine, true},
        {"not a line's box corner", ChartPlacementShape::Line, false, boxCorner, false},
        {"a box's far corner", ChartPlacementShape::Box, false, boxCorner, true},
        {"the anchor's dot", ChartPlacementShape::Box, false, at(2, 102), true},
        {"a level at the pointer's height", ChartPlacementShape::Horizontal, false, {20, pointer.y()}, true},
        {"nothing without a tool", ChartPlacementShape::None, false, onLine, false},
        {"the zone's start edge", ChartPlacementShape::None, true, {20, at(0, 101).y()}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        placement.clear();
        // A zone start is stored in each case, but just the last one passes zonePlacing and looks
        // for its edge.
        placement.beginZone(101);
        // The level is previewed without any stored anchor; its height comes from the pointer
        // alone.
        if (c.shape != ChartPlacementShape::Horizontal)
            placement.clickTwo({102, timeOf(2)});
        EXPECT_EQ(inked(preview(c.shape, c.zonePlacing, pointer), c.probe), c.inked);
    }
}

TEST_F(ChartDrawingPlacementPreviewTest, TheRulerReadsTheChangeBarsAndTime)
{
    // The percentage is taken from the start price: 2.5 / 102 gives 2.45%, and -1 / 108 gives
    // -0.93%. Bars and time are shown without a sign, so a ruler drawn back in time reads like one
    // drawn forward. At 65 bars the ruler also reaches past the twenty bars of the series. With a
    // spacing of 0 the bar count falls back to 0, while the time is still given.
    const struct {
        const char* name;
        ChartPlacementPoint from;
        ChartPlacementPoint to;
        double barSpacing;
        QString change;
        QString span;
    } cases[] = {
        {"up over ten bars", {102, timeOf(2)}, {104.5, timeOf(12)}, 20, "+2.50  (+2.45%)", "10 bars  10m"},
        {"down and back in time", {108, timeOf(15)}, {107, timeOf(5)}, 20, "-1.00  (-0.93%)", "10 bars  10m"},
        {"within the bar", {105, timeOf(3)}, {105, timeOf(3) + 30'000}, 20, "+0.00  (+0.00%)", "0 bars  30s"},
        {"past the hour", {105, timeOf(0)}, {106, timeOf(0) + 3'900'000}, 20, "+1.00  (+0.95%)", "65 bars  1h 05m"},
        {"no spacing known", {102, timeOf(2)}, {104.5, timeOf(12)}, 0, "+2.50  (+2.45%)", "0 bars  10m"},
        {"one bar", {105, timeOf(3)}, {105, timeOf(4)}, 20, "+0.00  (+0.00%)", "1 bar  1m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only this field changes; the viewport keeps the spacing it was built with.
        frame.barSpacing = c.barSpacing;
        placement.beginMeasure(c.from);
        placement.moveMeasure(c.to);
        const QStringList texts = placement.rulerTexts(frame);
        // Stops the test here if a text is missing, because the lines below index the list.
        ASSERT_EQ(texts.size(), 2);
        EXPECT_EQ(texts[0], c.change);
        EXPECT_EQ(texts[1], c.span);
    }
}

TEST_F(ChartDrawingPlacementPreviewTest, TheRulerIsPaintedOnlyWhileItIsActive)
{
    const auto ruler = [this] {
        QImage image(420, 320, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        placement.paintRuler(painter, frame);
        return image;
    };
    // Compares the whole image, so a stray pixel anywhere fails it, where inked looks at a single
    // spot.
    const auto blank = [](const QImage& image) {
        QImage black(image.size(), image.format());
        black.fill(Qt::black);
        return image == black;
    };
    const QPointF middle = (at(2, 102) + at(12, 108)) / 2;
    EXPECT_TRUE(blank(ruler()));
    placement.beginMeasure({102, timeOf(2)});
    placement.moveMeasure({108, timeOf(12)});
    EXPECT_TRUE(inked(ruler(), middle));
    placement.clear();
    EXPECT_TRUE(blank(ruler()));
}

TEST_F(ChartDrawingPlacementPreviewTest, AGannKeepsTheMeanRangeOfTheLastBarsInViewElseTheSpanPerBar)
{
    // Bar i ranges i + 1 (Heikin-Ashi high less low).
    for (int i = 0; i < 20; ++i) {
        bars[size_t(i)].ha_low = 100;
        bars[size_t(i)].ha_high = 100 + i + 1;
    }
    // The unit averages at most fourteen ranges, counted back from the last bar in view and not
    // from the first. In the scrolled case that takes in bars 0 to 4, left of the view: 1 to 10
    // average 5.5, while the visible bars 5 to 9 alone would give 8. Both fallbacks come to (110 -
    // 100) / 20 = 0.5.
    const struct {
        const char* name;
        uint64_t firstVisible;
        int64_t visibleCount;
        bool flat;
        bool withSeries;
        double unit;
    } cases[] = {
        // Bars 6..19: ranges 7..20.
        {"the last fourteen in view", 0, 20, false, true, 13.5},
        // Bars 0..4: ranges 1..5.
        {"fewer than fourteen up to the last in view", 0, 5, false, true, 3},
        // Bars 0..9, the last in view being 9: ranges 1..10.
        {"up to the last of a scrolled view", 5, 5, false, true, 5.5},
        {"flat bars: the span per visible bar", 0, 20, true, true, 0.5},
        {"no bars: the span per bar of the view", 0, 0, false, false, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This flattens the shared bars for good, so the cases that average ranges have to come
        // earlier in the table. The one that follows uses no series.
        if (c.flat) {
            for (ChartV2Bar& bar : bars)
                bar.ha_high = bar.ha_low;
        }
        frame.series = c.withSeries ? &series : nullptr;
        frame.firstVisible = c.firstVisible;
        frame.visibleCount = c.visibleCount;
        EXPECT_DOUBLE_EQ(ChartDrawingPlacement::gannUnit(frame), c.unit);
    }
}

} // namespace
} // namespace veltrane
