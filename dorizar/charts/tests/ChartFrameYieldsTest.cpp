// When a chart's paint gives its turn up: the spent pass once in a row, the ungranted
// whole render, and the new surface with nothing on it yet.
#include "charts/ChartFrameYields.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrane {
namespace {

// A settled chart on screen, shown before, whose pass is spent and whose paint would
// render whole.
ChartYieldView frameYieldsView(bool passSpent = true, bool wholeRender = true)
{
    // The fields left alone here keep their defaults, and the tests lean on them: the unchanged
    // view has to yield as a whole render, so by default it must pace whole renders and be free of
    // motion and recent interaction.
    ChartYieldView view;
    view.presented = true;
    view.onScreen = true;
    view.visible = true;
    view.hasBars = true;
    // Both answers are functions, asked when the yield rules call them. The flags are captured by
    // value because the parameters are gone once the view is returned.
    view.passSpent = [passSpent] { return passSpent; };
    view.wholeRender = [wholeRender] { return wholeRender; };
    return view;
}

TEST(ChartFrameYields, ASpentPassTakesAtMostOneGrantedFrameInARow)
{
    // One object serves all three calls, since the memory of the last yield lives in it. The calls
    // give yield, paint, yield, and yieldedLast() follows each answer.
    ChartFrameYields yields;
    const ChartYieldView view = frameYieldsView();
    EXPECT_TRUE(yields.spentPass(view));
    EXPECT_TRUE(yields.yieldedLast());
    EXPECT_FALSE(yields.spentPass(view)) << "the next granted frame paints, spent pass or not";
    EXPECT_FALSE(yields.yieldedLast());
    EXPECT_TRUE(yields.spentPass(view)) << "and the one after may yield again";

    // A second object that has not yielded yet: with the first one, a false could come from the
    // once-in-a-row rule instead of the condition under test. Each call on it is expected to
    // paint, so it stays that way to the end.
    ChartFrameYields roomy;
    EXPECT_FALSE(roomy.spentPass(frameYieldsView(false))) << "a pass with room paints";
    ChartYieldView interacting = frameYieldsView();
    interacting.recentInteraction = true;
    EXPECT_FALSE(roomy.spentPass(interacting)) << "what the trader does paints at once";
    ChartYieldView blank = frameYieldsView();
    blank.presented = false;
    EXPECT_FALSE(roomy.spentPass(blank)) << "a surface showing nothing has nothing to show instead";
}

struct ChartFrameYieldsWholeCase {
    const char* name;
    // A plain function pointer, so the case lambdas must capture nothing. It gets the view and
    // both flags by reference and alters just what its case is about.
    void (*change)(ChartYieldView&, bool& granted, bool& tickUnpaced);
    bool yields;
};

class ChartFrameYieldsWhole : public ::testing::TestWithParam<ChartFrameYieldsWholeCase> {};

TEST_P(ChartFrameYieldsWhole, AnUngrantedWholeRenderWaitsForItsGrant)
{
    const ChartFrameYieldsWholeCase& c = GetParam();
    ChartYieldView view = frameYieldsView();
    bool granted = false;
    bool tickUnpaced = false;
    c.change(view, granted, tickUnpaced);
    // The object is const: asking about an ungranted whole render leaves the record of yields
    // untouched, unlike the spentPass() calls above.
    const ChartFrameYields yields;
    EXPECT_EQ(yields.ungrantedWholeRender(view, granted, tickUnpaced), c.yields);
}

// The first case changes nothing and yields. Each of the others changes one thing from it and must
// paint, so a failing name points straight at the rule that broke.
INSTANTIATE_TEST_SUITE_P(
    Rules, ChartFrameYieldsWhole,
    ::testing::Values(
        ChartFrameYieldsWholeCase{"WholeRender", [](ChartYieldView&, bool&, bool&) {}, true},
        ChartFrameYieldsWholeCase{"Granted", [](ChartYieldView&, bool& granted, bool&) { granted = true; }, false},
        ChartFrameYieldsWholeCase{"TickAskedUnclaimed", [](ChartYieldView&, bool&, bool& tick) { tick = true; }, false},
        ChartFrameYieldsWholeCase{"Interaction", [](ChartYieldView& v, bool&, bool&) { v.recentInteraction = true; },
                                  false},
        ChartFrameYieldsWholeCase{"InMotion", [](ChartYieldView& v, bool&, bool&) { v.inMotion = true; }, false},
        ChartFrameYieldsWholeCase{"NoBars", [](ChartYieldView& v, bool&, bool&) { v.hasBars = false; }, false},
        ChartFrameYieldsWholeCase{"Unpaced", [](ChartYieldView& v, bool&, bool&) { v.pacesWholeRenders = false; },
                                  false},
        ChartFrameYieldsWholeCase{"Grabbed", [](ChartYieldView& v, bool&, bool&) { v.onScreen = false; }, false},
        ChartFrameYieldsWholeCase{"Hidden", [](ChartYieldView& v, bool&, bool&) { v.visible = false; }, false},
        ChartFrameYieldsWholeCase{"OnlyTheLivePass",
                                  [](ChartYieldView& v, bool&, bool&) { v.wholeRender = [] { return false; }; },
                                  false}),
    [](const ::testing::TestParamInfo<ChartFrameYieldsWholeCase>& info) { return std::string(info.param.name); });

TEST(ChartFrameYields, ANewSurfaceWaitsForItsSparesOrASpentPass)
{
    // The pass has room here, so the first yields can come from the spares alone. The calls below
    // share one object and their order matters, because a granted call looks at whether the one
    // before it yielded.
    ChartYieldView blank = frameYieldsView(false);
    blank.presented = false;
    blank.sparesComing = true;
    ChartFrameYields yields;
    EXPECT_TRUE(yields.unpresentedSurface(blank, true)) << "the pool still touches its images";
    EXPECT_TRUE(yields.unpresentedSurface(blank, true)) << "however often it is granted meanwhile";
    blank.recentInteraction = true;
    EXPECT_FALSE(yields.unpresentedSurface(blank, true)) << "what the trader does waits for no spares";
    blank.recentInteraction = false;
    EXPECT_TRUE(yields.unpresentedSurface(blank, false));

    // With no spares coming the call before still counts: it yielded, so this granted one has to
    // paint.
    blank.sparesComing = false;
    EXPECT_FALSE(yields.unpresentedSurface(blank, true)) << "a grant after a yield paints";
    EXPECT_FALSE(yields.unpresentedSurface(blank, false)) << "a pass with room paints";
    // The pass is now spent and the last call painted. Two ungranted calls in a row may both
    // yield, and the granted one after them paints because a yield came just before it.
    blank.passSpent = [] { return true; };
    EXPECT_TRUE(yields.unpresentedSurface(blank, false));
    EXPECT_TRUE(yields.unpresentedSurface(blank, false)) << "a paint the layout asked for may always wait";
    EXPECT_FALSE(yields.unpresentedSurface(blank, true));

    // This view's pass is spent, so having been presented is what keeps it from yielding.
    const ChartYieldView shown = frameYieldsView();
    EXPECT_FALSE(yields.unpresentedSurface(shown, false)) << "a presented surface is not new";
    // The blank view still has its spent pass, which yielded two calls earlier when ungranted;
    // being off screen alone turns the answer to a paint.
    blank.onScreen = false;
    EXPECT_FALSE(yields.unpresentedSurface(blank, false)) << "a grab draws what it is asked for";
}

} // namespace
} // namespace veltrane
