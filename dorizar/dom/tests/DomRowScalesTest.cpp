// A frame's scales on their own: size quantiles, the spread rows, the visible point of
// control, the last five seconds by price, the current row and the recon tape's window.
#include "dom/DomRowScales.h"
#include "dom/LadderPriceKey.h"

#include "DomRowGridFixture.h"

#include <gtest/gtest.h>

#include <utility>

namespace veltrane {
namespace {

// Feeds hand-made rows, a volume profile and recorded prints into the scale computation and checks
// the frame it leaves behind. The helpers build a grid with known sizes, a fixed set of rules and
// prints at chosen times, with the clock given as a value so that ages are exact. Several tests
// call compute more than once on one object, because each call renews the frame while the point of
// control can outlive it. The last test checks how the rules themselves are gathered from
// settings, switches, constants and symbol.
constexpr int64_t kScalesNow = 1'700'000'000'000;

// 20 rows round 4500 on a 0.25 grid: asks above 4500.25, bids from 4500 down.
DomRowGrid scalesGrid(const std::vector<uint32_t>& bidSizes = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
                      const std::vector<uint32_t>& askSizes = {5, 5})
{
    // Prices fall as the row index grows. Rows 0 to 9 are the ask side and rows 10 to 19 the bid
    // side, so they run from 4502.50 down to 4497.75.
    DomRowGrid grid = esRowGrid(20);
    std::vector<DomRow> rows(20);
    for (int i = 0; i < 20; ++i)
        rows[size_t(i)].price = grid.rowPrice(i);
    // Sizes are listed from the best price outwards: bidSizes[0] goes to row 10 and askSizes[0] to
    // row 9. Each list may hold at most ten entries, since the tenth bid lands in row 19 and the
    // tenth ask in row 0.
    for (size_t k = 0; k < bidSizes.size(); ++k)
        rows[10 + k].bidSize = bidSizes[k];
    for (size_t k = 0; k < askSizes.size(); ++k)
        rows[9 - k].askSize = askSizes[k];
    grid.swapRows(rows);
    return grid;
}

DomScaleRules scalesRules(int sizePct = 90)
{
    DomScaleRules rules;
    rules.sizePct = sizePct;
    rules.nowMs = kScalesNow;
    rules.fadePrints = 100;
    return rules;
}

void printAt(DomPrintMemory& prints, double price, double size, bool buy, int64_t at)
{
    // The row step has to agree with the grid's 0.25 so that a print falls on the price of a row.
    DomPrintRules rules;
    rules.rowStep = 0.25;
    prints.record({price, size, buy, at, at}, rules);
}

TEST(DomRowScalesTest, SizeBarsScaleToTheChosenQuantile)
{
    const DomRowGrid grid = scalesGrid();
    DomRowScales scales;
    scales.compute(grid, {}, DomPrintMemory{}, scalesRules(90));
    // Kept in a local because the next compute() replaces the frame.
    const double at90 = scales.frame().bidScale;
    scales.compute(grid, {}, DomPrintMemory{}, scalesRules(50));
    EXPECT_LT(scales.frame().bidScale, at90);
    // The bids are 10 to 100 in tens, so the 90% quantile is 90 by rank or 91 when interpolated.
    // The range accepts either way of counting. The asks are both 5, so their scale is 5 at any
    // percentage.
    EXPECT_GE(at90, 90);
    EXPECT_LE(at90, 100);
    EXPECT_DOUBLE_EQ(scales.frame().askScale, 5);
    EXPECT_EQ(scales.frame().decimals, 2);
}

TEST(DomRowScalesTest, TheSpreadLiesBetweenTheLastAskAndTheFirstBidRow)
{
    DomRowScales scales;
    scales.compute(scalesGrid(), {}, DomPrintMemory{}, scalesRules());
    EXPECT_EQ(scales.frame().lastAskRow, 9);
    EXPECT_EQ(scales.frame().firstBidRow, 10);
    EXPECT_TRUE(scales.frame().spreadShown);
    // The middle of rows 9 and 10 is 9.5, and the row below it is the one taken.
    EXPECT_EQ(scales.frame().curRow, 10) << "no trade: the middle of the spread";

    // With neither a trade nor two sides to the book there is nothing to place the current row by,
    // and -1 stands for no row.
    scales.compute(scalesGrid({10}, {}), {}, DomPrintMemory{}, scalesRules());
    EXPECT_FALSE(scales.frame().spreadShown) << "no asks, no spread";
    EXPECT_EQ(scales.frame().curRow, -1);
}

TEST(DomRowScalesTest, TheVisiblePointOfControlIsTheShownRowThatTradedMost)
{
    DomPrintMemory prints;
    printAt(prints, 4499.5, 3, true, kScalesNow - 60'000);
    // Buys and sells count together: 4499.0 has 4 + 5 = 9 against 3 at 4499.5. The 900 at 4400
    // would win if rows outside the grid were counted.
    const DomProfile profile{{ladderPriceKey(4499.5), {3, 0}}, {ladderPriceKey(4499.0), {4, 5}},
                             {ladderPriceKey(4400.0), {900, 0}}};
    DomRowScales scales;
    scales.compute(scalesGrid(), profile, DomPrintMemory{}, scalesRules());
    EXPECT_EQ(scales.visiblePoc(), 0) << "no session volume, no point of control";
    scales.compute(scalesGrid(), profile, prints, scalesRules());
    EXPECT_DOUBLE_EQ(scales.visiblePoc(), 4499.0) << "4400 is off the rows";
    EXPECT_DOUBLE_EQ(scales.frame().volMax, 9);
    EXPECT_EQ(scales.frame().curRow, scalesGrid().rowForPrice(4499.5)) << "the last trade's row";

    // This has to be the same scales object as above, since the 4499.0 comes from the previous
    // compute() and not from the empty profile.
    scales.compute(scalesGrid(), {}, prints, scalesRules());
    EXPECT_DOUBLE_EQ(scales.visiblePoc(), 4499.0) << "kept while no shown row traded";
}

TEST(DomRowScalesTest, RecentPrintsAreTheLastFiveSecondsByPrice)
{
    DomPrintMemory prints;
    // The ages are 6000, 4000, 3000 and 1 ms against a window of 5000 ms, so the first print drops
    // out. Three remain at two prices, which makes two entries.
    printAt(prints, 4500.25, 2, true, kScalesNow - 6000);
    printAt(prints, 4500.25, 3, true, kScalesNow - 4000);
    printAt(prints, 4499.75, 1, false, kScalesNow - 3000);
    printAt(prints, 4500.25, 4, false, kScalesNow - 1);
    DomRowScales scales;
    scales.compute(scalesGrid(), {}, prints, scalesRules());
    ASSERT_EQ(scales.prints5s().size(), 2u);
    // The higher price was printed first, so ascending keys show that the list is sorted by price
    // and not by arrival.
    EXPECT_LT(scales.prints5s()[0].key, scales.prints5s()[1].key);
    const DomRecentPrints* at = scales.recentPrintsAt(ladderPriceKey(4500.25));
    // A null pointer means that the price had no recent print, so it is ruled out before the entry
    // is read.
    ASSERT_NE(at, nullptr);
    EXPECT_DOUBLE_EQ(at->buy, 3) << "the print six seconds old is out";
    EXPECT_DOUBLE_EQ(at->sell, 4);
    EXPECT_EQ(scales.recentPrintsAt(ladderPriceKey(4500.0)), nullptr);
}

TEST(DomRowScalesTest, BigClustersStayOnTheReconTapeThreeTimesLonger)
{
    EXPECT_EQ(DomRowScales::reconTapeWindow(false, 100), 100u);
    EXPECT_EQ(DomRowScales::reconTapeWindow(true, 100), 300u);
    // The result is unsigned, so a negative setting has to be held at 0 before it could turn into
    // a huge window.
    EXPECT_EQ(DomRowScales::reconTapeWindow(true, -5), 0u);

    DomPrintMemory prints;
    printAt(prints, 4500.0, 7, true, kScalesNow - 10);
    DomRowScales scales;
    scales.compute(scalesGrid(), {}, prints, scalesRules());
    EXPECT_EQ(scales.frame().reconMax, 0) << "recon tape off";
    // The prints and the grid stay as they were and only the switch differs, so the 7 comes from
    // the one print that was already there.
    DomScaleRules rules = scalesRules();
    rules.reconTape = true;
    scales.compute(scalesGrid(), {}, prints, rules);
    EXPECT_DOUBLE_EQ(scales.frame().reconMax, 7);
}

TEST(DomRowScalesTest, TheScaleRulesComeFromTheLaddersSettingsSwitchesAndSymbol)
{
    DomLadderSettings settings;
    settings.sizePct = 85;
    settings.tapePacedFade = true;
    DomViewSwitches switches;
    switches.reconTape = true;
    DomSymbolConstants constants;
    constants.fadePrints = 40;
    // All four pairs deduce to const char* and bool, which gives the braced list the single type a
    // range-for needs. Only is32nds follows the symbol; the other rules must come out the same for
    // each.
    for (const auto& [symbol, in32nds] : {std::pair{"ZN", true}, std::pair{"ZB", true}, std::pair{"ES", false},
                                          std::pair{"6E", false}}) {
        const DomScaleRules rules =
            DomScaleRules::of(settings, switches, constants, QString::fromLatin1(symbol), 1'700'000'000'000);
        EXPECT_EQ(rules.is32nds, in32nds) << symbol;
        EXPECT_EQ(rules.sizePct, 85) << symbol;
        EXPECT_TRUE(rules.tapePacedFade) << symbol;
        EXPECT_TRUE(rules.reconTape) << symbol;
        EXPECT_EQ(rules.fadePrints, 40) << symbol;
        EXPECT_EQ(rules.nowMs, 1'700'000'000'000) << symbol;
    }
}

} // namespace
} // namespace veltrane
