// The keys the layer pictures, the main layer's image and the heat layer are kept by: what
// each folds and what each leaves out, so a cache is made again exactly when its input moved.
#include "charts/ChartFrameKeys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace veltrane {
namespace {

// Checks three cache keys by changing one input at a time and asking whether each key moved. A
// shared baseline of plain numbers feeds every test. The table-driven test applies a row's change
// to a copy and compares the layer, raster and heat keys with the row's three flags. Two further
// tests cover what the table can't: inputs that count on a line chart but not on candles, and
// switches that must not share a key.
ChartLayerKeyInputs layerKeysInputs()
{
    // Fields not set below, such as chartType, live and the profile switches, keep the struct's
    // own defaults. A row that expects a key to move must therefore set a value different from the
    // baseline or that default.
    ChartLayerKeyInputs in;
    in.surfaceWidth = 800;
    in.surfaceHeight = 500;
    in.surfaceDpr = 1.0;
    in.view.firstBar = 40;
    in.view.fraction = 0.25;
    in.view.barCount = 120;
    in.view.barSpacing = 6.5f;
    in.plot.left = 10;
    in.plot.top = 24;
    in.plot.width = 700;
    in.plot.height = 420;
    in.visibleBars = 110;
    in.barSpacingPx = 6.5f;
    in.recordedLow = 99.0;
    in.recordedHigh = 101.0;
    in.studyGeneration = 3;
    in.studyResults = 7;
    in.studyLayout = 11;
    in.lastPrice = 100.25;
    in.ladderGeneration = 2;
    in.themeFingerprint = 0xabc;
    return in;
}

// One row: a single change and, per key, whether it must move. False is a real expectation too, so
// a key that folds too much fails just as one that folds too little. The name becomes part of the
// test's name, so it has to be unique and free of spaces and punctuation.
struct LayerKeysCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything.
    void (*change)(ChartLayerKeyInputs&);
    bool layer;
    bool raster;
    bool heat;
};

class ChartLayerKeys : public ::testing::TestWithParam<LayerKeysCase> {};

TEST_P(ChartLayerKeys, EachKeyMovesWithWhatItIsMadeForOnly)
{
    const LayerKeysCase& c = GetParam();
    const ChartLayerKeyInputs before = layerKeysInputs();
    ChartLayerKeyInputs after = before;
    c.change(after);
    // Compares two bools, did the key move and should it, so one check serves both directions.
    // EXPECT rather than ASSERT lets one run report all three keys.
    EXPECT_EQ(ChartFrameKeys::layer(after) != ChartFrameKeys::layer(before), c.layer) << "layer";
    EXPECT_EQ(ChartFrameKeys::layerRaster(after) != ChartFrameKeys::layerRaster(before), c.raster) << "raster";
    EXPECT_EQ(ChartFrameKeys::heatView(after) != ChartFrameKeys::heatView(before), c.heat) << "heat";
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ChartLayerKeys,
    ::testing::Values(
        LayerKeysCase{"SurfaceWidth", [](ChartLayerKeyInputs& in) { in.surfaceWidth = 801; }, true, true, true},
        LayerKeysCase{"SurfaceHeight", [](ChartLayerKeyInputs& in) { in.surfaceHeight = 499; }, true, true, true},
        LayerKeysCase{"DevicePixelRatio", [](ChartLayerKeyInputs& in) { in.surfaceDpr = 2.0; }, false, true, false},
        LayerKeysCase{"FirstBar", [](ChartLayerKeyInputs& in) { in.view.firstBar = 41; }, true, true, true},
        // The pictures are recorded on whole slots; the image sits at the fraction it was made for.
        LayerKeysCase{"SubBarFraction", [](ChartLayerKeyInputs& in) { in.view.fraction = 0.5; }, false, true, false},
        LayerKeysCase{"BarCount", [](ChartLayerKeyInputs& in) { in.view.barCount = 121; }, true, true, false},
        LayerKeysCase{"VisibleBars", [](ChartLayerKeyInputs& in) { in.visibleBars = 111; }, true, false, true},
        LayerKeysCase{"BarSpacing",
                      [](ChartLayerKeyInputs& in) {
                          // The spacing is held twice in the inputs, so both copies change
                          // together, as they agree in the baseline. This row can't tell which
                          // copy a key reads.
                          in.view.barSpacing = 7.0f;
                          in.barSpacingPx = 7.0f;
                      },
                      true, true, true},
        // A range the pictures still serve keeps them; their image and the heat are made for it.
        LayerKeysCase{"RecordedRange", [](ChartLayerKeyInputs& in) { in.recordedHigh = 102.0; }, false, true, true},
        LayerKeysCase{"PlotTop", [](ChartLayerKeyInputs& in) { in.plot.top = 30; }, false, true, false},
        LayerKeysCase{"ScaleMode", [](ChartLayerKeyInputs& in) { in.plot.scaleMode = 1; }, true, false, true},
        LayerKeysCase{"Inverted", [](ChartLayerKeyInputs& in) { in.plot.inverted = true; }, true, false, true},
        LayerKeysCase{"StudyGeneration", [](ChartLayerKeyInputs& in) { in.studyGeneration = 4; }, true, false, true},
        LayerKeysCase{"StudyResults", [](ChartLayerKeyInputs& in) { in.studyResults = 8; }, true, false, false},
        LayerKeysCase{"StudyLayout", [](ChartLayerKeyInputs& in) { in.studyLayout = 12; }, true, false, false},
        LayerKeysCase{"CandleStyle", [](ChartLayerKeyInputs& in) { in.candleStyle = 1; }, true, false, false},
        LayerKeysCase{"Ladder", [](ChartLayerKeyInputs& in) { in.ladderGeneration = 3; }, true, false, false},
        LayerKeysCase{"Theme", [](ChartLayerKeyInputs& in) { in.themeFingerprint = 0xabd; }, true, false, true},
        LayerKeysCase{"AreaFill", [](ChartLayerKeyInputs& in) { in.areaFill = true; }, true, false, false},
        // Candles leave the running bar to the live pass.
        LayerKeysCase{"LastPriceOnCandles", [](ChartLayerKeyInputs& in) { in.lastPrice = 100.5; }, false, false,
                      false},
        LayerKeysCase{"LiveOnCandles", [](ChartLayerKeyInputs& in) { in.live = true; }, false, false, false}),
    [](const ::testing::TestParamInfo<LayerKeysCase>& info) { return std::string(info.param.name); });

TEST(ChartLayerKeys, ALineChartsPicturesFollowItsLastPriceAndFeed)
{
    ChartLayerKeyInputs line = layerKeysInputs();
    // The baseline's chart type ignores price and feed, as the last two table rows show; this one
    // must not.
    line.chartType = 1;
    const uint64_t key = ChartFrameKeys::layer(line);
    ChartLayerKeyInputs moved = line;
    moved.lastPrice = 100.26;
    EXPECT_NE(ChartFrameKeys::layer(moved), key) << "a cent moves the line";
    // Set from the same baseline of 100.25, not from 100.26: a move of 0.001 must leave the key
    // equal.
    moved.lastPrice = 100.251;
    EXPECT_EQ(ChartFrameKeys::layer(moved), key) << "less than a cent does not";
    ChartLayerKeyInputs live = line;
    live.live = true;
    EXPECT_NE(ChartFrameKeys::layer(live), key);
}

TEST(ChartLayerKeys, EveryProfileSwitchRecordsThePicturesAgain)
{
    using Switch = bool ChartLayerKeyInputs::*;
    // Listed by hand: a new switch is untested until its member pointer is added here.
    const Switch switches[] = {&ChartLayerKeyInputs::volumeProfile, &ChartLayerKeyInputs::sessionVolumeProfile,
                               &ChartLayerKeyInputs::nakedPoc,      &ChartLayerKeyInputs::developingVa,
                               &ChartLayerKeyInputs::clusterBubbles, &ChartLayerKeyInputs::areaFill};
    // Seeded with the key of the baseline, so a switch the key ignores collides at once.
    std::set<uint64_t> keys{ChartFrameKeys::layer(layerKeysInputs())};
    for (const Switch on : switches) {
        // Starts afresh each round, so one switch is turned on at a time and keys don't differ
        // through leftovers.
        ChartLayerKeyInputs in = layerKeysInputs();
        in.*on = true;
        // insert reports false in second when the key is already in the set, which catches both a
        // match with the baseline and a match with an earlier switch.
        EXPECT_TRUE(keys.insert(ChartFrameKeys::layer(in)).second) << "a switch left out of the key, or sharing one with another";
    }
}

} // namespace
} // namespace veltrane
