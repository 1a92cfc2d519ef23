/*
 * Checks that ChartOverlaySwitches reports the current state of the ChartLayerSwitches and
 * ChartMarketLevels it was built on. Both tests construct it first, change those two objects
 * directly and then read through its getters, so values copied at construction would fail. A
 * static table pairs each getter with the flip that should affect it, and the first test reads the
 * whole table after each flip.
 */
#include "charts/ChartOverlaySwitches.h"

#include "charts/ChartLayerSwitches.h"
#include "charts/ChartMarketLevels.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace veltrane {
namespace {

using OverlaySwitchGetter = bool (ChartOverlaySwitches::*)() const;

struct OverlaySwitchCase {
    const char* name;
    OverlaySwitchGetter isOn;
    // Toggles the current value instead of setting a fixed one, so a row works whatever the switch
    // starts as.
    std::function<void(ChartLayerSwitches&, ChartMarketLevels&)> flip;
};

const std::vector<OverlaySwitchCase>& overlaySwitchCases()
{
    // Static, so each call returns the same vector and a row keeps its address, which the test
    // uses as the row's identity.
    static const std::vector<OverlaySwitchCase> cases = {
        {"heatmap", &ChartOverlaySwitches::isHeatmapEnabled,
         [](ChartLayerSwitches& s, ChartMarketLevels&) { s.heatmap = !s.heatmap; }},
        {"volume profile", &ChartOverlaySwitches::isVolumeProfileEnabled,
         [](ChartLayerSwitches& s, ChartMarketLevels&) { s.volumeProfile = !s.volumeProfile; }},
        {"session volume profile", &ChartOverlaySwitches::isSessionVolumeProfileEnabled,
         [](ChartLayerSwitches& s, ChartMarketLevels&) { s.sessionVolumeProfile = !s.sessionVolumeProfile; }},
        {"naked POC", &ChartOverlaySwitches::isNakedPocEnabled,
         [](ChartLayerSwitches& s, ChartMarketLevels&) { s.nakedPoc = !s.nakedPoc; }},
        {"developing VA", &ChartOverlaySwitches::isDevelopingVaEnabled,
         [](ChartLayerSwitches& s, ChartMarketLevels&) { s.developingVa = !s.developingVa; }},
        {"cluster bubbles", &ChartOverlaySwitches::isClusterBubblesEnabled,
         [](ChartLayerSwitches& s, ChartMarketLevels&) { s.clusterBubbles = !s.clusterBubbles; }},
        {"session stats", &ChartOverlaySwitches::isSessionStatsEnabled,
         [](ChartLayerSwitches& s, ChartMarketLevels&) { s.sessionStats = !s.sessionStats; }},
        {"price limits", &ChartOverlaySwitches::isPriceLimitsEnabled,
         [](ChartLayerSwitches& s, ChartMarketLevels&) { s.priceLimits = !s.priceLimits; }},
        {"GEX levels", &ChartOverlaySwitches::isGexEnabled,
         [](ChartLayerSwitches&, ChartMarketLevels& m) { m.setGexEnabled(!m.gexOn()); }},
        {"gamma ladder", &ChartOverlaySwitches::isGammaLadderEnabled,
         [](ChartLayerSwitches&, ChartMarketLevels& m) { m.setLadderEnabled(!m.ladderOn()); }},
    };
    return cases;
}

// The shell's overlay menu checks each entry through its getter: flipping one switch
// changes that entry's check and no other.
TEST(ChartOverlaySwitchesTest, EachSwitchReadsTheOneItIsNamedForAndNoOther)
{
    for (const OverlaySwitchCase& flipped : overlaySwitchCases()) {
        // Fresh objects for each flip, so earlier flips can't carry over into the next comparison.
        ChartLayerSwitches layers;
        ChartMarketLevels market;
        const ChartOverlaySwitches switches(layers, market);
        std::vector<bool> before;
        for (const OverlaySwitchCase& k : overlaySwitchCases())
            before.push_back((switches.*k.isOn)());
        flipped.flip(layers, market);
        for (size_t i = 0; i < overlaySwitchCases().size(); ++i) {
            const OverlaySwitchCase& k = overlaySwitchCases()[i];
            const bool changed = (switches.*k.isOn)() != before[i];
            // Compares addresses, not names: with ten rows, flipping the first must change the
            // reading at index 0 and leave the other nine as they were.
            EXPECT_EQ(changed, &k == &flipped) << "flipped " << flipped.name << ", read " << k.name;
        }
    }
}

// Positions outside 0 to 2 must read as the nearest end: 5 gives 2 and -3 gives 0.
TEST(ChartOverlaySwitchesTest, TheLadderPositionReadsTheFeedsWithinTheThreePlaces)
{
    ChartLayerSwitches layers;
    ChartMarketLevels market;
    const ChartOverlaySwitches switches(layers, market);
    EXPECT_EQ(switches.gammaLadderPos(), 2) << "the ladder starts at the left edge";
    const struct {
        int asked;
        int shown;
    } cases[] = {{0, 0}, {1, 1}, {5, 2}, {-3, 0}};
    // The same market object is used throughout, so order matters: 5 follows 1 and -3 follows a
    // shown 2, and a setter that ignored out-of-range values would leave the earlier position and
    // fail.
    for (const auto& k : cases) {
        market.setLadderPos(k.asked);
        EXPECT_EQ(switches.gammaLadderPos(), k.shown) << k.asked;
    }
}

} // namespace
} // namespace veltrane
