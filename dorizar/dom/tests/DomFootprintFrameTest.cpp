// The footprint column's frame on its own: whether it waits, which bars it draws and
// where they are read from.
#include "dom/DomFootprintColumn.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

constexpr int64_t kFootprintFrameT0 = 1'700'000'000'000;

// One buy of size 2 a minute, each 0.25 higher than the last. The start lies 20 s into a minute,
// so prints 60 s apart fall into separate minutes and four of them give four one-minute bars.
DomPrintMemory domFootprintFramePrints(int minutes)
{
    DomPrintRules rules;
    rules.rowStep = 0.25;
    rules.footprintTick = 0.25;
    rules.clusterTick = 0.25;
    rules.fadePrints = 100;
    DomPrintMemory prints;
    for (int m = 0; m < minutes; ++m) {
        const int64_t at = kFootprintFrameT0 + m * 60'000;
        prints.record({4500.0 + 0.25 * m, 2, true, at, at}, rules);
    }
    return prints;
}

// The keys count up from 900, far below any key made from the print times, so a brick can be told
// from a time bar by its key alone.
std::vector<FootprintBar> domFootprintFrameBricks(int count)
{
    std::vector<FootprintBar> bricks(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        bricks[static_cast<std::size_t>(i)].timeKey = 900 + i;
    return bricks;
}

TEST(DomFootprintFrameTest, WithoutPrintsItWaitsShowingTheBackendsBricksAlone)
{
    const DomPrintMemory none;
    struct Case {
        const char* name;
        double brick;
        bool haveBricks;
        bool drawBars;
        std::size_t bars;
    };
    const Case cases[] = {
        {"time bars wait empty", 0, true, false, 0},
        {"bricks not yet sent wait empty", 2, false, false, 0},
        {"the backend's bricks show before any print", 2, true, true, 3},
    };
    for (const Case& c : cases) {
        int asked = 0;
        // The callback counts its calls, so the test sees whether the bricks were fetched and not
        // only whether they were drawn.
        const DomFootprintSource source{40, c.brick, 1, true, c.haveBricks, [&asked] {
                                            ++asked;
                                            return domFootprintFrameBricks(3);
                                        }};
        // Storage for bars that have to be made for the frame. The frame holds pointers to its
        // bars, so this has to outlive it.
        std::vector<FootprintBar> built;
        const DomFootprintFrame frame = DomFootprintColumn::frameOf(none, source, built);
        EXPECT_TRUE(frame.waiting) << c.name;
        EXPECT_EQ(frame.drawBars, c.drawBars) << c.name;
        EXPECT_EQ(frame.bars.size(), c.bars) << c.name;
        EXPECT_EQ(asked, c.drawBars ? 1 : 0) << c.name << ": the bricks are asked for only when shown";
        EXPECT_TRUE(frame.nodes) << c.name;
        EXPECT_FLOAT_EQ(frame.width, 40) << c.name;
    }
}

TEST(DomFootprintFrameTest, OneMinuteBarsAreReadInPlaceLongerOnesBuiltForTheFrame)
{
    const DomPrintMemory prints = domFootprintFramePrints(4);
    ASSERT_EQ(prints.footprintBars().size(), 4u);
    // Shared by the three frames below. A later call may refill it and leave an earlier frame's
    // pointers dangling, so each frame is checked before the next one is made.
    std::vector<FootprintBar> built;

    // The empty callback is allowed because a brick size of 0 means the bricks are not asked for;
    // calling an empty std::function would throw.
    const DomFootprintFrame minute = DomFootprintColumn::frameOf(prints, {40, 0, 1, false, false, {}}, built);
    EXPECT_FALSE(minute.waiting);
    ASSERT_EQ(minute.bars.size(), 4u);
    EXPECT_EQ(minute.bars.front(), &prints.footprintBars().front()) << "read in place";
    EXPECT_TRUE(built.empty());

    const DomFootprintFrame three = DomFootprintColumn::frameOf(prints, {40, 0, 3, false, false, {}}, built);
    EXPECT_EQ(three.bars.size(), prints.footprintBarsOf(3).size());
    ASSERT_FALSE(three.bars.empty());
    // Three-minute bars do not exist in the print memory, so the frame points into the caller's
    // vector instead.
    EXPECT_EQ(three.bars.front(), &built.front());

    // Brick size 1 and a timeframe of 3 are both set, and there are prints to build from; still,
    // the two bricks are what is drawn.
    const DomFootprintFrame bricks =
        DomFootprintColumn::frameOf(prints, {40, 1, 3, false, true, [] { return domFootprintFrameBricks(2); }}, built);
    ASSERT_EQ(bricks.bars.size(), 2u);
    EXPECT_EQ(bricks.bars.back()->timeKey, 901) << "a brick size wins over the timeframe";
}

} // namespace
} // namespace veltrane
