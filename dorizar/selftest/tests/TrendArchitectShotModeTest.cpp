/*
 * Checks the synthetic bars and the text readout of the trend architect shot without drawing
 * anything. The first test builds the tape twice and walks it bar by bar, since a repeatable
 * picture needs repeatable bars. The second fills a panel state by hand and compares the readout's
 * lines with it.
 */
#include "selftest/TrendArchitectShotMode.h"

#include "studies/Study.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace veltrane {
namespace {

TEST(TrendArchitectShotModeTest, TheTapeIsSeededAndCarriesTheBuyShareOfEachBar)
{
    const std::vector<studies::Bar> bars = trendArchitectShotBars();
    ASSERT_EQ(bars.size(), 700u);
    const std::vector<studies::Bar> again = trendArchitectShotBars();
    for (size_t i = 0; i < bars.size(); ++i) {
        const studies::Bar& bar = bars[i];
        ASSERT_EQ(bar.close, again[i].close) << i;
        // Bars are 90 seconds apart without a gap, so bar 10 is at 1700000900.
        ASSERT_EQ(bar.time, 1700000000 + 90 * int64_t(i));
        if (i > 0) {
            ASSERT_EQ(bar.open, bars[i - 1].close) << "each bar opens at the last close";
        }
        ASSERT_GE(bar.close, 5.0);
        ASSERT_GE(bar.high, std::max(bar.open, bar.close));
        ASSERT_LE(bar.low, std::min(bar.open, bar.close));
        ASSERT_EQ(bar.altClose, bar.close);
        // A bar that closes level with its open counts as rising. With a volume of 1000, a rising
        // bar has 580 bought and 420 sold, and a falling one the reverse.
        const double share = bar.close >= bar.open ? 0.58 : 0.42;
        ASSERT_NEAR(bar.buyVolume, share * bar.volume, 1e-9) << i;
        ASSERT_NEAR(bar.buyVolume + bar.sellVolume, bar.volume, 1e-9) << i;
    }
    EXPECT_EQ(bars.front().open, 5300.0);
}

TEST(TrendArchitectShotModeTest, TheReadoutSpellsBiasesAndTheLengthAdjustment)
{
    studies::TrendPanelState state;
    state.ready = true;
    state.immediateBull = true;
    state.mediumBull = true;
    state.deltaStrength = 57.4;
    state.bullRegime = true;
    state.scaledBase = 45;
    state.chosenLength = 39;
    state.testLengthLow = 25;
    state.testLengthHigh = 70;
    const QByteArray text = trendArchitectReadout(state, 700);
    EXPECT_TRUE(text.startsWith("trendarchitectshot (SYNTHETIC tape, 700 bars) — computed readout:\n"));
    // The short and long biases read bear because their flags were left at the defaults.
    EXPECT_TRUE(text.contains("\n  TREND STATE  bias=bull st=bear mt=bull lt=bear\n")) << text.constData();
    EXPECT_TRUE(text.contains("\n  MOM&QUAL     delta=57% srsiK=0.0(prev 0.0) cco=0.0 er=0.000\n"));
    EXPECT_TRUE(text.contains("\n  REGIME       supSell=1 supBuy=0 hurst=0.500 "));
    // The adjustment is the chosen length less the scaled base, 39 - 45 = -6, and lens lists the
    // low, base and high lengths.
    EXPECT_TRUE(text.contains("\n  AUTO-OPT     active=0 lens=25/45/70 eff=39 scores=0.00/0.00/0.00 adj=-6\n"));
    EXPECT_EQ(text.count('\n'), 6);
}

} // namespace
} // namespace veltrane
