// The row grid on its own: price ↔ row both ways on grouped and scrolled grids, rows built
// from the book's size memories, and the values its setters refuse.
#include "dom/DomRowGrid.h"
#include "dom/LadderPriceKey.h"
#include "marketdata/DepthBook.h"

#include "DomRowGridFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace veltrane {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Scroll counts whole ticks here, with no fraction, so rows sit exactly on their prices. At the
// defaults the anchor is on row 30, leaving 30 rows above it and 29 below.
DomRowGrid rowGridOnEs(int rows = 60, int group = 1, int scroll = 0)
{
    DomRowGrid grid = esRowGrid(rows, group);
    grid.setScroll(scroll, 0);
    return grid;
}

// One expectation read both ways: the row shows the price, and the price is found on the row.
// Ungrouped, the price is 4500 + (30 - row + scroll) * 0.25, so row 0 scrolled by -10 shows 4500 +
// 20 * 0.25 = 4505.
struct MappingCase {
    const char* name;
    int group;
    int scroll;
    int row;
    double price;
};

class DomRowGridMappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(DomRowGridMappingTest, RowAndPriceMapEachOntoTheOther)
{
    const MappingCase& c = GetParam();
    const DomRowGrid grid = rowGridOnEs(60, c.group, c.scroll);
    EXPECT_DOUBLE_EQ(grid.rowPrice(c.row), c.price);
    EXPECT_EQ(grid.rowForPrice(c.price), c.row);
}

// The last argument turns each case's name into part of the test's name. Gtest accepts letters,
// digits and underscores there and wants no duplicates, so names are written without spaces.
INSTANTIATE_TEST_SUITE_P(Cases, DomRowGridMappingTest,
                         ::testing::Values(MappingCase{"CentreRowIsTheAnchor", 1, 0, 30, 4500.0},
                                           MappingCase{"TopRow", 1, 0, 0, 4507.5},
                                           MappingCase{"BottomRow", 1, 0, 59, 4492.75},
                                           MappingCase{"GroupedRowsStepByTheGroup", 4, 0, 29, 4501.0},
                                           MappingCase{"ScrolledUpShowsHigherPrices", 1, 10, 30, 4502.5},
                                           MappingCase{"ScrolledDownShowsLowerPrices", 1, -10, 0, 4505.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DomRowGridTest, PricesOffTheGridOrWithoutAnAnchorHaveNoRow)
{
    const DomRowGrid grid = rowGridOnEs();
    // The rows run from 4507.5 down to 4492.75, so these two prices are the first ticks outside
    // either end. They get -1 and are not clamped to the edge row.
    EXPECT_EQ(grid.rowForPrice(4507.75), -1);
    EXPECT_EQ(grid.rowForPrice(4492.50), -1);
    EXPECT_EQ(grid.rowForPrice(0), -1);
    EXPECT_EQ(grid.rowForPrice(kNaN), -1);

    DomRowGrid unanchored;
    unanchored.setVisibleRows(60);
    EXPECT_EQ(unanchored.rowForPrice(4500.0), -1);
    // The outputs start at 7 so that the zeros below show they are written even when the call
    // returns false.
    int row = 7, beyond = 7, direction = 7;
    EXPECT_FALSE(unanchored.locatePriceRow(4500.0, row, beyond, direction));
    EXPECT_EQ(row, 0);
    EXPECT_EQ(beyond, 0);
    EXPECT_EQ(direction, 0);
}

TEST(DomRowGridTest, LocatesPricesBeyondEitherEdge)
{
    const DomRowGrid grid = rowGridOnEs();
    int row = 0, beyond = 0, direction = 0;
    // 4510.0 is 40 ticks above the anchor and would be row -10: the row is clamped to 0, with 10
    // rows beyond and direction -1 for upwards. 4490.0 would be row 70, which is 11 past the last
    // row, 59.
    ASSERT_TRUE(grid.locatePriceRow(4510.0, row, beyond, direction));
    EXPECT_EQ(row, 0);
    EXPECT_EQ(beyond, 10);
    EXPECT_EQ(direction, -1);
    ASSERT_TRUE(grid.locatePriceRow(4490.0, row, beyond, direction));
    EXPECT_EQ(row, 59);
    EXPECT_EQ(beyond, 11);
    EXPECT_EQ(direction, 1);
    ASSERT_TRUE(grid.locatePriceRow(4501.0, row, beyond, direction));
    EXPECT_EQ(row, 26);
    EXPECT_EQ(direction, 0);
}

TEST(DomRowGridTest, RowAtYFollowsTheGeometryAndTheScrolledFraction)
{
    DomRowGrid grid = rowGridOnEs();
    // Sixty rows of 10 pixels from y 40 cover 40 up to but not including 640. At y 55 the offset
    // of 15 falls in row 1.
    grid.setRowGeometry(40, 10);
    EXPECT_EQ(grid.rowAtY(39.9), -1);
    EXPECT_EQ(grid.rowAtY(40), 0);
    EXPECT_EQ(grid.rowAtY(55), 1);
    EXPECT_EQ(grid.rowAtY(40 + 600), -1);
    // Half a row moves everything down 5 pixels, so row 0 now starts at 45 and 44 lies above it.
    grid.setScroll(0, 0.5);
    EXPECT_EQ(grid.rowAtY(44), -1) << "half a row pushed down";
    EXPECT_EQ(grid.rowAtY(46), 0);
}

TEST(DomRowGridTest, ScrollToRowsTakesTheNearestTickAndKeepsTheRest)
{
    DomRowGrid grid = rowGridOnEs();
    // Whole ticks and fraction always add up to the rows asked for: 4 - 0.25 is 3.75, and -2 -
    // 0.25 is -2.25. Because the nearest tick is taken, the fraction can be negative for a scroll
    // in either direction.
    grid.scrollToRows(3.75);
    EXPECT_EQ(grid.scrollTicks(), 4);
    EXPECT_DOUBLE_EQ(grid.scrollFrac(), -0.25);
    grid.scrollToRows(-2.25);
    EXPECT_EQ(grid.scrollTicks(), -2);
    EXPECT_DOUBLE_EQ(grid.scrollFrac(), -0.25);
}

TEST(DomRowGridTest, RebuildPlacesTheBooksSizesAndPeaksOnTheirRows)
{
    DomRowGrid grid = rowGridOnEs();
    DomBookMemory book;
    std::vector<DomRow> taken;
    const DomBookStep step{4500.0, 4500.125, 0.25, 0.25, false, false, 1000};
    book.take({{4500.0, 30}}, {{4500.25, 7}}, step, grid, taken);
    // The second book lowers the bid at 4500.0 from 30 to 12, which separates the current size
    // from the remembered peak. Its 4400.0 level is 400 ticks below the anchor and has no row to
    // land on.
    book.take({{4500.0, 12}, {4400.0, 9}}, {{4500.25, 7}}, step, grid, taken);
    // Scrolling up by one moves 4500.0 from row 30 to row 31 and 4500.25 to row 30, so the rebuild
    // has to place sizes by the scrolled view.
    grid.scrollToRows(1);
    ASSERT_TRUE(grid.rebuildFromBook(book));
    ASSERT_EQ(grid.rows().size(), 60u);
    const DomRow& bidRow = grid.rows()[31];
    EXPECT_DOUBLE_EQ(bidRow.price, 4500.0);
    EXPECT_EQ(bidRow.bidSize, 12u);
    EXPECT_EQ(bidRow.bidPeak, 30u);
    const DomRow& askRow = grid.rows()[30];
    EXPECT_EQ(askRow.askSize, 7u);
    EXPECT_EQ(askRow.askPeak, 7u);
    EXPECT_EQ(grid.rows()[32].bidSize, 0u);

    DomRowGrid unanchored;
    EXPECT_FALSE(unanchored.rebuildFromBook(book));
}

TEST(DomRowGridTest, AMovedViewRebuildsFromTheShownBookOrAsksARepaint)
{
    DomRowGrid grid = rowGridOnEs();
    DomBookMemory book;
    std::vector<DomRow> taken;
    book.take({{4500.0, 12}}, {{4500.25, 7}}, {4500.0, 4500.125, 0.25, 0.25, false, false, 1000}, grid, taken);
    grid.scrollToRows(1);
    // The result says whether a repaint is owed, not whether rows were rebuilt: without a shown
    // book it is true although the rows keep their old contents. Taking the book did not fill the
    // grid's rows either, so row 31 still reads 0 here.
    EXPECT_TRUE(grid.rebuildAfterMove(book, false)) << "no book shown: a repaint owed";
    EXPECT_EQ(grid.rows()[31].bidSize, 0u) << "and the rows left alone";
    EXPECT_TRUE(grid.rebuildAfterMove(book, true));
    EXPECT_EQ(grid.rows()[31].bidSize, 12u);
    DomRowGrid unanchored;
    EXPECT_FALSE(unanchored.rebuildAfterMove(book, true)) << "nothing rebuilt, nothing to repaint";
}

// What each setter does with a value it must not keep.
struct RefusedCase {
    const char* name;
    // Plain function pointers are enough because the lambdas below capture nothing; kNaN and kInf
    // are namespace constants and need no capture.
    void (*apply)(DomRowGrid&);
    bool (*holds)(const DomRowGrid&);
};

class DomRowGridInvariantTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(DomRowGridInvariantTest, KeepsWhatItGuarantees)
{
    DomRowGrid grid = rowGridOnEs();
    GetParam().apply(grid);
    EXPECT_TRUE(GetParam().holds(grid));
    // These three hold after each refused value, whatever the case itself checks: the row vector
    // matches the visible count, the tick in use is positive, and a row steps by at least one
    // tick. With a negative row count both sizes are 0.
    EXPECT_EQ(grid.rows().size(), size_t(grid.visibleRows()));
    EXPECT_GT(grid.tickInUse(), 0);
    EXPECT_GE(grid.rowStep(), grid.tickInUse());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DomRowGridInvariantTest,
    ::testing::Values(
        RefusedCase{"NaNAnchorIsNoAnchor", [](DomRowGrid& g) { g.setAnchorPrice(kNaN); },
                    [](const DomRowGrid& g) { return g.anchorPrice() == 0; }},
        RefusedCase{"NegativeAnchorIsNoAnchor", [](DomRowGrid& g) { g.setAnchorPrice(-4500); },
                    [](const DomRowGrid& g) { return g.anchorPrice() == 0; }},
        RefusedCase{"NegativeTicksAreUnknown",
                    [](DomRowGrid& g) {
                        // Both ticks are refused here so that nothing but the default tick
                        // remains. In the next case just the book tick is refused, and the tick in
                        // use is the base tick of 0.25.
                        g.setBaseTick(-0.25);
                        g.setBookTick(-1);
                    },
                    [](const DomRowGrid& g) { return g.baseTick() == 0 && g.tickInUse() == DomRowGrid::kDefaultTick; }},
        RefusedCase{"InfiniteBookTickIsUnknown",
                    [](DomRowGrid& g) { g.setBookTick(kInf); },
                    [](const DomRowGrid& g) { return g.bookTick() == 0 && g.tickInUse() == 0.25; }},
        RefusedCase{"GroupBelowOneIsOne", [](DomRowGrid& g) { g.setTickGroup(0); },
                    [](const DomRowGrid& g) { return g.tickGroup() == 1; }},
        RefusedCase{"ScrollPastTheLimitStopsThere", [](DomRowGrid& g) { g.setScroll(100000, 3.5); },
                    [](const DomRowGrid& g) {
                        // The whole ticks stop at the limit, and the fraction of 3.5 must not
                        // survive as extra rows beyond it.
                        return g.scrollTicks() == DomRowGrid::kMaxScrollTicks && g.scrollFrac() < 1;
                    }},
        RefusedCase{"NaNFractionIsNone", [](DomRowGrid& g) { g.setScroll(3, kNaN); },
                    [](const DomRowGrid& g) { return g.scrollTicks() == 3 && g.scrollFrac() == 0; }},
        RefusedCase{"NaNScrollLeavesTheScroll", [](DomRowGrid& g) { g.scrollToRows(kNaN); },
                    [](const DomRowGrid& g) { return g.scrollTicks() == 0 && g.scrollFrac() == 0; }},
        RefusedCase{"TooManyRowsStopsAtTheMost", [](DomRowGrid& g) { g.setVisibleRows(5000); },
                    [](const DomRowGrid& g) { return g.visibleRows() == kDomMaxRows; }},
        RefusedCase{"NegativeRowsAreNone", [](DomRowGrid& g) { g.setVisibleRows(-3); },
                    [](const DomRowGrid& g) { return g.visibleRows() == 0; }},
        RefusedCase{"SwappedInRowsTakeTheShownCount",
                    [](DomRowGrid& g) {
                        // Three rows are swapped into a grid that shows 60. The visible count
                        // wins, and the shared size check proves that the row vector was brought
                        // back to 60.
                        std::vector<DomRow> few(3);
                        g.swapRows(few);
                    },
                    [](const DomRowGrid& g) { return g.visibleRows() == 60; }},
        RefusedCase{"NegativeRowHeightIsNone", [](DomRowGrid& g) { g.setRowGeometry(10, -4); },
                    [](const DomRowGrid& g) { return g.rowHeight() == 0 && g.rowAtY(12) == -1; }}),
    [](const auto& info) { return std::string(info.param.name); });


TEST(DomRowGridFollowTest, TheFirstReferenceIsTheAnchorSnappedToTheGroup)
{
    DomRowGrid grid;
    grid.setBaseTick(0.25);
    grid.setTickGroup(4);
    // Following is off in this call, yet the anchor is set, because a grid without one takes its
    // first reference regardless. Four ticks of 0.25 make a step of 1.00, so 4501.30 becomes
    // 4501.0 and not the nearer quarter, 4501.25.
    grid.followReference(4501.30, 0.25, false, false, 1000);
    EXPECT_DOUBLE_EQ(grid.anchorPrice(), 4501.0);
}

struct FollowCase {
    const char* name;
    double reference;
    bool keepCentered;
    int64_t sinceLastMs; // 0: the first book that follows
    double anchor;
};

class DomRowGridFollowCaseTest : public ::testing::TestWithParam<FollowCase> {};

TEST_P(DomRowGridFollowCaseTest, TheAnchorFollowsAReferenceBeyondTheDeadBand)
{
    const FollowCase& c = GetParam();
    DomRowGrid grid = rowGridOnEs();
    const int64_t start = 1'000'000;
    // This earlier call refers to the anchor itself, so it moves nothing and serves to mark when
    // the grid last followed. The call below then sees sinceLastMs of quiet; cases with 0 skip it
    // and test a first follow.
    if (c.sinceLastMs > 0)
        grid.followReference(4500.0, 0.25, true, c.keepCentered, start - c.sinceLastMs);
    grid.followReference(c.reference, 0.25, true, c.keepCentered, start);
    EXPECT_DOUBLE_EQ(grid.anchorPrice(), c.anchor);
}

// 30 rows up is 18 beyond the band: 40 % of it, 7 rows, a book; kept centred there is no
// band: 12 rows; after half a second of quiet, 30 rows a second lets 16 through.
INSTANTIATE_TEST_SUITE_P(
    Cases, DomRowGridFollowCaseTest,
    ::testing::Values(FollowCase{"AtTheDeadBandsEdgeStays", 4503.0, false, 0, 4500.0},
                      FollowCase{"BeyondItMovesPartWay", 4507.5, false, 0, 4501.75},
                      FollowCase{"DownwardAsWell", 4492.5, false, 0, 4498.25},
                      FollowCase{"KeptCentredHasNoBand", 4507.5, true, 0, 4503.0},
                      FollowCase{"AQuietSpellMovesFurtherAtMostSixteenRows", 4520.0, true, 500, 4504.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DomRowGridFollowTest, NotFollowingTheAnchorStays)
{
    DomRowGrid grid = rowGridOnEs();
    // The same flag that still let the first anchor be set leaves an existing one alone, even
    // though 4520.0 is 80 rows away.
    grid.followReference(4520.0, 0.25, false, false, 1000);
    EXPECT_DOUBLE_EQ(grid.anchorPrice(), 4500.0);
}

TEST(DomRowGridFollowTest, RecentresOnlyOnAPriceThatLeftTheFollowBand)
{
    DomRowGrid grid = rowGridOnEs();
    grid.setBookTick(0.25);
    grid.setScroll(7, 0);
    // 60 rows: the band is 28 rows either side.
    EXPECT_FALSE(grid.recentreOn(4507.0));
    EXPECT_DOUBLE_EQ(grid.anchorPrice(), 4500.0);
    EXPECT_EQ(grid.scrollTicks(), 7);
    // 4507.30 is a little over 29 rows away and leaves the band. The price becomes the anchor as
    // it stands, without snapping to the quarter tick, and the scroll goes back to 0 so that the
    // price is centred.
    EXPECT_TRUE(grid.recentreOn(4507.30));
    EXPECT_DOUBLE_EQ(grid.anchorPrice(), 4507.30);
    EXPECT_EQ(grid.scrollTicks(), 0);
    grid.setBookTick(0);
    EXPECT_FALSE(grid.recentreOn(4600.0)) << "no book tick, no band";
}

TEST(DomRowGridBookTickTest, TheInstrumentsTickWinsElseTheBooksOwnEstimate)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        const char* instrument;
        double baseTick;
        double statedTick;
        double bid;
        double ask;
        double tick;
    };
    // The cases follow the order of precedence: the instrument's tick, the stated tick, the
    // spread, the base tick, then 0.25. A spread counts when the ask is above the bid: 100.05 -
    // 100.0 gives 0.05, while 99.0 - 100.0 is negative and is passed over.
    const Case cases[] = {
        {"a known instrument's tick over the book's", "CL", 0.25, 0.05, 70.00, 70.02, 0.01},
        {"the book's stated tick", "", 0.25, 0.5, 100.0, 101.0, 0.5},
        {"an unreadable stated tick reads the spread", "", 0.25, kNaN, 100.0, 100.05, 0.05},
        {"a crossed book falls back on the base tick", "", 0.1, 0, 100.0, 99.0, 0.1},
        {"no base tick falls back on 0.25", "", 0, -1, 0, 0, 0.25},
    };
    for (const Case& c : cases) {
        DomRowGrid grid;
        grid.setBaseTick(c.baseTick);
        // The tolerance is needed because a spread taken by subtraction, such as 100.05 - 100.0,
        // is not exactly 0.05 in binary.
        EXPECT_NEAR(grid.tickForBook(QString::fromLatin1(c.instrument), c.statedTick, c.bid, c.ask), c.tick, 1e-12)
            << c.name;
        // Asking for the tick also changes the grid when the instrument is known: its tick becomes
        // the base tick. An estimate from the book is returned without being stored, so the base
        // tick keeps the value set above, even 0.
        EXPECT_DOUBLE_EQ(grid.baseTick(), *c.instrument ? c.tick : c.baseTick) << c.name;
    }
}

} // namespace
} // namespace veltrane
