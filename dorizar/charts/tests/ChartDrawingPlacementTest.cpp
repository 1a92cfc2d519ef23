#include "charts/ChartDrawingPlacement.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

using PlacementPoint = ChartDrawingPlacement::Point;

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

    placement.clickTwo({5000, 1'000});
    placement.clickThree({5000, 1'000});
    placement.beginZone(4990);
    placement.clear();
    EXPECT_FALSE(placement.placing());
    EXPECT_EQ(placement.anchorCount(), 0);
    EXPECT_FALSE(placement.pendingFirst().has_value());
    EXPECT_FALSE(placement.measure().active);
    EXPECT_FALSE(placement.clickThree({4000, 9'000}).has_value()) << "the three-click count starts over";
    EXPECT_EQ(placement.stage(), 1);
    EXPECT_DOUBLE_EQ(placement.zoneStartPrice(), 4990) << "the zone start is the press's, kept for its release";
}

} // namespace
} // namespace veltrane
