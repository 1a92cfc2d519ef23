/*
 * Checks how a chart layout carries its visible window from one frame to the next: which bars it
 * shows first, what it does when older bars arrive in front or the plot changes width, and what a
 * reset restores. The tests hand followBars a time scale, a paging state and a description of the
 * current bars, then read the outcome back from all three objects. The layout remembers the bar
 * count and plot width it last followed, and the tests set or read these to show what the next
 * call compares against.
 */
#include "charts/ChartFrameLayout.h"
#include "charts/ChartHistoryPaging.h"
#include "charts/ChartPriceScale.h"
#include "charts/ChartTimeScale.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

constexpr int64_t kFrameFollowOldestMs = 1'700'000'000'000;

// A view the user set: 50 bars of 10 px from bar 100, laid out last over 500 bars on a
// 500 px plot, the oldest loaded bar at kFrameFollowOldestMs.
struct FrameFollowRig {
    FrameFollowRig()
    {
        // 50 bars of 10 px fill exactly the 500 px recorded as the last plot width, so a follow at
        // the default width is not a resize and tests of other changes stay unaffected.
        time.show(100, 50, 10.0f);
        layout.knownBarCount = 500;
        layout.lastPlotWidth = 500;
        history.noteOldestLoaded(kFrameFollowOldestMs);
    }
    ChartBarFollow follow(int64_t bars, int64_t firstMs, double plotWidth = 500) const
    {
        // The callback ignores the time it is asked for and answers how far the formerly oldest
        // bar has moved: with 700 bars it says 700 - 500 = 200.
        return {bars, firstMs, true, plotWidth, [bars](int64_t) { return bars - 500; }};
    }

    ChartTimeScale time;
    ChartHistoryPaging history;
    ChartFrameLayout layout;
};

TEST(ChartFrameLayoutTest, TheAutomaticLayoutShowsTheNewestBars)
{
    struct Case {
        const char* name;
        int64_t bars;
        uint64_t first;
        int64_t count;
    };
    const std::vector<Case> cases = {
        {"many bars: the newest 120", 500, 380, 120},
        {"fewer bars than that: all of them", 50, 0, 50},
    };
    for (const Case& k : cases) {
        ChartTimeScale time;
        ChartHistoryPaging history;
        ChartFrameLayout layout;
        // A fresh layout picks the window itself: 500 - 120 = 380 is the first bar, while with 50
        // bars the window starts at 0 and holds just those 50.
        layout.followBars(time, history, {k.bars, kFrameFollowOldestMs, true, 500, [](int64_t) { return int64_t(0); }});
        EXPECT_EQ(time.view().firstBar, k.first) << k.name;
        EXPECT_EQ(time.view().barCount, k.count) << k.name;
    }
}

TEST(ChartFrameLayoutTest, OlderBarsPutInFrontKeepTheViewOnTheBarsItShowed)
{
    FrameFollowRig rig;
    // The request has to be in flight beforehand, or the last check of this test would pass
    // without the arriving page having ended anything.
    rig.history.noteOlderRequested(1'699'999'000);
    ASSERT_TRUE(rig.history.isOlderInFlight());
    // 200 one-minute bars in front push the view from bar 100 to bar 300, which is the same bar
    // under its new index.
    rig.layout.followBars(rig.time, rig.history, rig.follow(700, kFrameFollowOldestMs - 200 * 60'000));
    EXPECT_EQ(rig.time.view().firstBar, 300u) << "200 older bars came in front";
    EXPECT_EQ(rig.layout.knownBarCount, 700);
    EXPECT_FALSE(rig.history.isOlderInFlight()) << "the page arrived";
}

TEST(ChartFrameLayoutTest, AReplayOrFrozenViewStaysWhereItWasWhenOlderBarsCome)
{
    FrameFollowRig rig;
    ChartBarFollow follow = rig.follow(700, kFrameFollowOldestMs - 200 * 60'000);
    // With this off, index 100 stays although other bars now lie under it, and the known count
    // stays at 500 instead of taking in the 700.
    follow.keepsViewOnOlderBars = false;
    rig.layout.followBars(rig.time, rig.history, follow);
    EXPECT_EQ(rig.time.view().firstBar, 100u);
    EXPECT_EQ(rig.layout.knownBarCount, 500);
}

TEST(ChartFrameLayoutTest, AResizeKeepsTheBarSpacingOnlyOnceThePlotHasAWidth)
{
    struct Case {
        const char* name;
        double plotWidth;
        int64_t count;
        double lastPlotWidth;
    };
    // At 10 px a bar, 800 px hold 80 bars and 300 px hold 30. A width of 1 is not recorded either,
    // so the next real width is still compared with 500.
    const std::vector<Case> cases = {
        {"wider: more bars of the same width", 800, 80, 800},
        {"narrower: fewer", 300, 30, 300},
        {"no width yet: nothing changes", 1, 50, 500},
    };
    for (const Case& k : cases) {
        FrameFollowRig rig;
        rig.layout.followBars(rig.time, rig.history, rig.follow(500, kFrameFollowOldestMs, k.plotWidth));
        EXPECT_EQ(rig.time.view().barCount, k.count) << k.name;
        EXPECT_FLOAT_EQ(rig.time.view().barSpacing, 10.0f) << k.name;
        EXPECT_DOUBLE_EQ(rig.layout.lastPlotWidth, k.lastPlotWidth) << k.name;
    }
}

TEST(ChartFrameLayoutTest, AResetViewStartsFromTheDefaultsOfANewSeries)
{
    FrameFollowRig rig;
    // Moves the remembered width away from the rig's own 500 first, so the checks after the reset
    // cannot pass on untouched values.
    rig.layout.followBars(rig.time, rig.history, rig.follow(500, kFrameFollowOldestMs, 800));
    ASSERT_EQ(rig.layout.knownBarCount, 500);
    ASSERT_DOUBLE_EQ(rig.layout.lastPlotWidth, 800);
    ChartPriceScale frameResetPrice;
    frameResetPrice.holdRange(95.0, 105.0);
    ASSERT_TRUE(frameResetPrice.isManual());

    rig.layout.resetView(rig.time, frameResetPrice);
    EXPECT_EQ(rig.layout.knownBarCount, 0);
    // A negative width cannot equal that of a real plot, so it marks that nothing has been laid
    // out yet.
    EXPECT_DOUBLE_EQ(rig.layout.lastPlotWidth, -1.0);
    EXPECT_EQ(rig.time.view().firstBar, ChartViewState{}.firstBar);
    EXPECT_EQ(rig.time.view().barCount, ChartViewState{}.barCount);
    EXPECT_FALSE(frameResetPrice.isManual());
    EXPECT_FALSE(frameResetPrice.isManualRangeSet());
}

} // namespace
} // namespace veltrane
