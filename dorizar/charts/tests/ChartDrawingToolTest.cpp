/*
 * Exercises the drawing tool without a chart: which tool is in force, what a click does, and when
 * a placement in progress is dropped. The tool keeps no anchors itself; the caller passes a
 * ChartDrawingPlacement to select(), escape(), setAuthoring() and click(), and these clear it or
 * add to it. Zones, zigzags and stamped copies come from static functions that need no tool.
 */
#include "charts/ChartCanvasV3.h"
#include "charts/ChartDrawingTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

using DrawingToolUnderTest = ChartDrawingTool<ChartCanvasV3::DrawTool>;
using DrawingToolId = ChartCanvasV3::DrawTool;

// A placement with the first anchor of a two-click tool stored.
ChartDrawingPlacement drawingToolPlacementWithAnchor()
{
    ChartDrawingPlacement placement;
    // A price and a time in milliseconds. One click leaves one anchor waiting for the second.
    placement.clickTwo({5000, 1'000});
    return placement;
}

TEST(ChartDrawingToolTest, ANewToolDropsThePlacementInProgressAndTheSameToolKeepsIt)
{
    DrawingToolUnderTest tool;
    ChartDrawingPlacement placement = drawingToolPlacementWithAnchor();
    // select() returns true when the tool changes, and only then drops the anchors. Choosing the
    // tool already in force returns false and leaves the placement alone.
    ASSERT_TRUE(tool.select(ChartCanvasV3::Trendline, placement));
    EXPECT_EQ(tool.current(), ChartCanvasV3::Trendline);
    EXPECT_EQ(placement.anchorCount(), 0) << "anchors never pass to another tool";

    placement.clickTwo({5000, 1'000});
    EXPECT_FALSE(tool.select(ChartCanvasV3::Trendline, placement));
    EXPECT_EQ(placement.anchorCount(), 1) << "the tool in force keeps its anchor";
}

TEST(ChartDrawingToolTest, AuthoringOffLeavesOnlyTheDisabledToolAndNoAnchors)
{
    struct Case {
        const char* name;
        DrawingToolId from;
        bool changes;
    };
    // `changes` is what setAuthoring(false) returns: whether the tool in force became another one.
    // The last case starts on the disabled tool and so reports no change.
    const std::vector<Case> cases = {
        {"from Select", ChartCanvasV3::Select, true},
        {"from a placing tool", ChartCanvasV3::Fib, true},
        {"already disabled", DrawingToolUnderTest::kDisabled, false},
    };
    for (const Case& k : cases) {
        DrawingToolUnderTest tool;
        ChartDrawingPlacement placement;
        tool.select(k.from, placement);
        // Put into the placement directly, so that even tools that place nothing have an anchor to
        // lose. It must be gone in the last case too, where the tool itself does not change.
        placement.clickTwo({5000, 1'000});
        EXPECT_EQ(tool.setAuthoring(false, placement), k.changes) << k.name;
        EXPECT_EQ(tool.current(), DrawingToolUnderTest::kDisabled) << k.name;
        EXPECT_FALSE(tool.authoring()) << k.name;
        EXPECT_FALSE(tool.placing()) << k.name;
        EXPECT_EQ(placement.anchorCount(), 0) << k.name;

        // Authoring and the tool are separate states. Allowing it again leaves the disabled tool
        // in force until one is selected, hence the false.
        EXPECT_FALSE(tool.setAuthoring(true, placement)) << k.name << ": turning it on picks no tool";
        EXPECT_TRUE(tool.authoring()) << k.name;
        EXPECT_EQ(tool.current(), DrawingToolUnderTest::kDisabled) << k.name;
    }
}

TEST(ChartDrawingToolTest, EscapeGoesBackToSelectAndSaysWhetherAToolWasPlacing)
{
    struct Case {
        const char* name;
        DrawingToolId from;
        bool wasPlacing;
    };
    // Escape ends on Select from any of these, the disabled tool included; the result only tells
    // whether a placing tool was left.
    const std::vector<Case> cases = {
        {"a placing tool", ChartCanvasV3::Rect, true},
        {"Select", ChartCanvasV3::Select, false},
        {"the disabled tool", DrawingToolUnderTest::kDisabled, false},
    };
    for (const Case& k : cases) {
        DrawingToolUnderTest tool;
        ChartDrawingPlacement placement;
        tool.select(k.from, placement);
        placement.clickTwo({5000, 1'000});
        EXPECT_EQ(tool.escape(placement), k.wasPlacing) << k.name;
        EXPECT_EQ(tool.current(), ChartCanvasV3::Select) << k.name;
        EXPECT_EQ(placement.anchorCount(), 0) << k.name;
    }
}

TEST(ChartDrawingToolTest, ARefusalToStoreCountsForTheOneRequestItAnswered)
{
    DrawingToolUnderTest tool;
    int asked = 0;
    // store() runs the request and returns false if noteNotStored() was called while it ran.
    EXPECT_FALSE(tool.store([&] {
        ++asked;
        tool.noteNotStored();
    })) << "the owner refused: the tool is not spent";
    EXPECT_TRUE(tool.store([&] { ++asked; })) << "the next request is answered afresh";
    // Called outside a request, so the next store() has to forget it before it asks.
    tool.noteNotStored();
    EXPECT_TRUE(tool.store([&] { ++asked; })) << "a refusal from before the request does not count";
    EXPECT_EQ(asked, 3);
}

TEST(ChartDrawingToolTest, EachClickStoresAnAnchorOrMakesTheToolsDrawing)
{
    struct Click {
        double price;
        int64_t timeMs;
    };
    struct Case {
        const char* name;
        DrawingToolId tool;
        std::vector<Click> clicks;
        // Whether the tool handles clicks at all. It can be true with nothing made, as for a level
        // at price 0 or an anchored VWAP at time 0.
        bool taken;
        // -1: the last click makes nothing.
        int32_t kind;
        double price2;
        double price3;
        QString note;
    };
    // The risk-reward case clicks 5000 and then 4990, a risk of 10, so the third price is 5000 + 2
    // * 10 = 5020. Channel and fork take their third price from the third click, 4995. Tools of a
    // single click leave the second and third prices at 0.
    const std::vector<Case> cases = {
        {"a level at the price", ChartCanvasV3::Horizontal, {{5000, 1'000}}, true, LevelObject::kPlainLevel, 0, 0, {}},
        {"no level at price 0", ChartCanvasV3::Horizontal, {{0, 1'000}}, true, -1, 0, 0, {}},
        {"a trendline over two clicks", ChartCanvasV3::Trendline, {{5000, 1'000}, {5010, 2'000}}, true,
         LevelObject::kTrend, 5010, 0, {}},
        {"a box", ChartCanvasV3::Rect, {{5000, 1'000}, {4990, 2'000}}, true, LevelObject::kBox, 4990, 0, {}},
        {"a risk-reward targets twice the risk", ChartCanvasV3::RiskReward, {{5000, 1'000}, {4990, 2'000}}, true,
         LevelObject::kRiskReward, 4990, 5020, {}},
        {"a channel over three clicks", ChartCanvasV3::Channel, {{5000, 1'000}, {5010, 2'000}, {4995, 3'000}}, true,
         LevelObject::kChannel, 5010, 4995, {}},
        {"a fork", ChartCanvasV3::Fork, {{5000, 1'000}, {5010, 2'000}, {4995, 3'000}}, true, LevelObject::kFork,
         5010, 4995, {}},
        {"an anchored VWAP needs a bar time", ChartCanvasV3::Avwap, {{5000, 0}}, true, -1, 0, 0, {}},
        {"an anchored VWAP", ChartCanvasV3::Avwap, {{5000, 1'000}}, true, LevelObject::kAvwap, 0, 0, {}},
        {"a vertical line", ChartCanvasV3::Vertical, {{5000, 1'000}}, true, LevelObject::kVertical, 0, 0, {}},
        {"a price label writes its price on the tick's decimals", ChartCanvasV3::PriceLabel, {{5000.25, 1'000}},
         true, LevelObject::kNote, 0, 0, QStringLiteral("5000.25")},
        {"a text note is empty", ChartCanvasV3::Text, {{5000, 1'000}}, true, LevelObject::kNote, 0, 0, {}},
        {"Select places nothing", ChartCanvasV3::Select, {{5000, 1'000}}, false, -1, 0, 0, {}},
        {"Zone is a gesture, not clicks", ChartCanvasV3::Zone, {{5000, 1'000}}, false, -1, 0, 0, {}},
        {"Measure is a gesture", ChartCanvasV3::Measure, {{5000, 1'000}}, false, -1, 0, 0, {}},
        {"the disabled tool", DrawingToolUnderTest::kDisabled, {{5000, 1'000}}, false, -1, 0, 0, {}},
    };
    ChartDrawingFrame frame;
    // Lets the price label write 5000.25 with both of its decimals.
    frame.decimals = 2;
    for (const Case& k : cases) {
        DrawingToolUnderTest tool;
        ChartDrawingPlacement placement;
        tool.select(k.tool, placement);
        // Declared outside the loop because the checks after it look at the result of the last
        // click.
        ChartDrawingClick click;
        for (std::size_t i = 0; i < k.clicks.size(); ++i) {
            click = tool.click(placement, k.clicks[i].price, k.clicks[i].timeMs, frame);
            EXPECT_EQ(click.taken, k.taken) << k.name << " click " << i;
            // Each click before the last must store an anchor and make nothing yet: one such click
            // for a trendline, two for a channel.
            if (i + 1 < k.clicks.size()) {
                EXPECT_TRUE(click.advanced) << k.name << " click " << i;
                EXPECT_FALSE(click.made.has_value()) << k.name << " click " << i;
            }
        }
        if (k.kind < 0) {
            EXPECT_FALSE(click.made.has_value()) << k.name;
            continue;
        }
        ASSERT_TRUE(click.made.has_value()) << k.name;
        const LevelObject& made = *click.made;
        EXPECT_EQ(made.kind, k.kind) << k.name;
        // The first click always gives the first price, however many follow.
        EXPECT_DOUBLE_EQ(made.price1, k.clicks.front().price) << k.name;
        EXPECT_DOUBLE_EQ(made.price2, k.price2) << k.name;
        EXPECT_DOUBLE_EQ(made.price3, k.price3) << k.name;
        EXPECT_EQ(made.note, k.note) << k.name;
        EXPECT_EQ(placement.anchorCount(), 0) << k.name << ": the next click starts a new drawing";
    }
}

TEST(ChartDrawingToolTest, AZoneNeedsBothPricesAboveZeroAndMoreThanATickApart)
{
    struct Case {
        const char* name;
        double start;
        double end;
        bool made;
    };
    // The tick is 0.25. A height of exactly 0.25 is refused and 0.5 accepted. NaN compares false
    // with every number, so a check written only as a refusal of small values would let it
    // through.
    const std::vector<Case> cases = {
        {"one tick apart", 5000, 5000.25, false},
        {"the same price", 5000, 5000, false},
        {"no start", 0, 5010, false},
        {"no end", 5010, 0, false},
        {"unreadable end", 5010, std::nan(""), false},
        {"downward", 5010, 5000.5, true},
        {"just over a tick", 5000, 5000.5, true},
    };
    for (const Case& k : cases) {
        const std::optional<LevelObject> zone = DrawingToolUnderTest::zone(k.start, k.end, 0.25);
        ASSERT_EQ(zone.has_value(), k.made) << k.name;
        if (!zone)
            continue;
        EXPECT_EQ(zone->kind, LevelObject::kZone) << k.name;
        // The prices keep the order of the gesture: the downward zone stays 5010 to 5000.5 and is
        // not sorted.
        EXPECT_DOUBLE_EQ(zone->price1, k.start) << k.name;
        EXPECT_DOUBLE_EQ(zone->price2, k.end) << k.name;
    }
}

TEST(ChartDrawingToolTest, AStampedDrawingIsANewObjectOfTheSymbol)
{
    // Given an id as if it were stored, to show that the copy loses it while kind and parameters
    // are carried over.
    LevelObject stored = DrawingToolUnderTest::zigZag();
    stored.id = 42;
    const LevelObject stamped = DrawingToolUnderTest::stamped(stored, QStringLiteral("ESZ5"));
    EXPECT_EQ(stamped.id, 0) << "the owner gives the id";
    EXPECT_EQ(stamped.symbol, QStringLiteral("ESZ5"));
    EXPECT_EQ(stamped.kind, LevelObject::kZigZag);
    // The parameters zigZag() starts with, compared as exact text, so the order of the keys and
    // the "3.0" count as well.
    EXPECT_EQ(stamped.params_json, QStringLiteral("{\"reversalPct\":3.0,\"depth\":3}"));
}

} // namespace
} // namespace veltrane
