// The base content's key: what moves it, what moves it only while a study follows the view
// or the price, and the study panes entered at whole pixels.
#include "charts/ChartFrameKeys.h"

#include "charts/ChartFrameLayout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace veltrane {
namespace {

ChartContentKeyInputs contentKeyInputs()
{
    // The switches, the study flags and the panes are left at their defaults. The tests below turn
    // them on one at a time and compare with this state, so setting one here would make its case
    // compare two equal inputs.
    ChartContentKeyInputs in;
    in.surfaceWidth = 800;
    in.surfaceHeight = 500;
    in.view.firstBar = 40;
    in.view.barCount = 120;
    in.view.barSpacing = 6.5f;
    in.pixelOffset = 3;
    in.visibleBars = 110;
    in.loadedBars = 500;
    in.scaleFactor = 1.0;
    in.displayLow = 99.0;
    in.displayHigh = 101.0;
    in.lastPrice = 100.25;
    in.label = 77;
    return in;
}

// One change to the inputs and whether the key has to follow it. The members are plain function
// pointers, so the lambdas in the table can't capture anything.
struct ContentKeyCase {
    const char* name;
    void (*change)(ChartContentKeyInputs&);
    bool moves;
    // What the chart shows before and after alike.
    void (*given)(ChartContentKeyInputs&) = nullptr;
};

// The parameterized tests register under the prefix Inputs, apart from the plain TEST cases that
// use the same name further down; those have no parameter to read.
class ChartContentKey : public ::testing::TestWithParam<ContentKeyCase> {};

TEST_P(ChartContentKey, MovesWithWhatTheBaseShows)
{
    const ContentKeyCase& c = GetParam();
    ChartContentKeyInputs before = contentKeyInputs();
    // Applied before the copy, so both sides hold the condition and a differing key can come only
    // from the change itself.
    if (c.given != nullptr)
        c.given(before);
    ChartContentKeyInputs after = before;
    c.change(after);
    EXPECT_EQ(ChartFrameKeys::baseContent(after) != ChartFrameKeys::baseContent(before), c.moves);
}

// Inputs that matter only under a condition come in pairs, once without it and once with it
// through the last member. The display range counts in thousandths: 101.001 differs from 101.0,
// while 101.0001 falls on the same thousandth and keeps the key. The case names become part of the
// test names, where GoogleTest wants unique names without spaces.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ChartContentKey,
    ::testing::Values(
        ContentKeyCase{"Surface", [](ChartContentKeyInputs& in) { in.surfaceWidth = 801; }, true},
        ContentKeyCase{"DisplayZone", [](ChartContentKeyInputs& in) { in.zoneGeneration = 1; }, true},
        ContentKeyCase{"DisplayRangeByAThousandth", [](ChartContentKeyInputs& in) { in.displayHigh = 101.001; },
                       true},
        ContentKeyCase{"DisplayRangeBelowAThousandth",
                       [](ChartContentKeyInputs& in) { in.displayHigh = 101.0001; }, false},
        ContentKeyCase{"Label", [](ChartContentKeyInputs& in) { in.label = 78; }, true},
        ContentKeyCase{"Tool", [](ChartContentKeyInputs& in) { in.tool = 2; }, true},
        ContentKeyCase{"HeatInstalled", [](ChartContentKeyInputs& in) { in.heatInstalled = 1; }, true},
        ContentKeyCase{"PriceTag", [](ChartContentKeyInputs& in) { in.extraPriceTag = 100.5; }, true},
        ContentKeyCase{"StudyLayout", [](ChartContentKeyInputs& in) { in.studyLayout = 5; }, true},
        // The layers move with the scroll; the base content does not, unless a study's
        // overlay does.
        ContentKeyCase{"ScrollWithoutViewBoundStudy", [](ChartContentKeyInputs& in) { in.view.firstBar = 41; },
                       false},
        ContentKeyCase{"ScrollWithViewBoundStudy", [](ChartContentKeyInputs& in) { in.view.firstBar = 41; }, true,
                       [](ChartContentKeyInputs& in) { in.viewBoundStudy = true; }},
        ContentKeyCase{"ShiftWithViewBoundStudy", [](ChartContentKeyInputs& in) { in.pixelOffset = 4; }, true,
                       [](ChartContentKeyInputs& in) { in.viewBoundStudy = true; }},
        ContentKeyCase{"ShiftWithoutViewBoundStudy", [](ChartContentKeyInputs& in) { in.pixelOffset = 4; }, false},
        ContentKeyCase{"PriceWithoutPriceBoundStudy", [](ChartContentKeyInputs& in) { in.lastPrice = 100.5; },
                       false},
        ContentKeyCase{"PriceWithPriceBoundStudy", [](ChartContentKeyInputs& in) { in.lastPrice = 100.5; }, true,
                       [](ChartContentKeyInputs& in) { in.priceBoundStudy = true; }},
        ContentKeyCase{"LiveBarFlagWithoutLiveBar", [](ChartContentKeyInputs& in) { in.liveBarFlag = 2; }, false},
        ContentKeyCase{"LiveBarFlag", [](ChartContentKeyInputs& in) { in.liveBarFlag = 2; }, true,
                       [](ChartContentKeyInputs& in) { in.liveBarValid = true; }}),
    [](const ::testing::TestParamInfo<ContentKeyCase>& info) { return std::string(info.param.name); });

TEST(ChartContentKey, EverySwitchOfTheBaseIsAKeyOfItsOwn)
{
    using Switch = bool ChartContentKeyInputs::*;
    // A new bool that the base content depends on has to be added here by hand; nothing else in
    // this test would notice it.
    const Switch switches[] = {&ChartContentKeyInputs::grid,         &ChartContentKeyInputs::film,
                               &ChartContentKeyInputs::areaFill,     &ChartContentKeyInputs::volumeProfile,
                               &ChartContentKeyInputs::sessionVolumeProfile, &ChartContentKeyInputs::nakedPoc,
                               &ChartContentKeyInputs::developingVa, &ChartContentKeyInputs::heatmap,
                               &ChartContentKeyInputs::heatShown,    &ChartContentKeyInputs::live,
                               &ChartContentKeyInputs::loading};
    // Seeded with the key of the untouched inputs, so a switch that leaves the key alone fails to
    // insert just like one whose key equals another's. Eleven switches and the start give twelve
    // distinct keys.
    std::set<uint64_t> keys{ChartFrameKeys::baseContent(contentKeyInputs())};
    for (const Switch on : switches) {
        ChartContentKeyInputs in = contentKeyInputs();
        in.*on = true;
        EXPECT_TRUE(keys.insert(ChartFrameKeys::baseContent(in)).second)
            << "a switch left out of the key, or sharing one with another";
    }
}

TEST(ChartContentKey, StudyPanesEnterAtWholePixels)
{
    // The inputs hold a pointer to the list, so each list has to outlive the baseContent calls
    // that read it.
    const QList<StudyPaneRect> panes{{1, 300.2f, 80.0f}, {2, 380.0f, 60.0f}};
    ChartContentKeyInputs in = contentKeyInputs();
    in.panes = &panes;
    const uint64_t key = ChartFrameKeys::baseContent(in);
    EXPECT_NE(key, ChartFrameKeys::baseContent(contentKeyInputs())) << "panes laid out change the base";

    // 300.2 and 300.4 both give 300, whether rounded or cut off, so the test holds for either way
    // of reaching whole pixels.
    const QList<StudyPaneRect> nudged{{1, 300.4f, 80.0f}, {2, 380.0f, 60.0f}};
    in.panes = &nudged;
    EXPECT_EQ(ChartFrameKeys::baseContent(in), key) << "a fraction of a pixel draws the same panes";
    const QList<StudyPaneRect> taller{{1, 300.2f, 81.0f}, {2, 380.0f, 60.0f}};
    in.panes = &taller;
    EXPECT_NE(ChartFrameKeys::baseContent(in), key);
    // The remaining pane is unchanged, so the key has to differ through the missing one alone.
    const QList<StudyPaneRect> fewer{{1, 300.2f, 80.0f}};
    in.panes = &fewer;
    EXPECT_NE(ChartFrameKeys::baseContent(in), key);
}

} // namespace
} // namespace veltrane
