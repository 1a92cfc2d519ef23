// The book memory on its own: a book's rows, changes and peaks, the pulled liquidity, the
// gauges, the depth profile and the peaks it prunes.
#include "dom/DomBookMemory.h"
#include "dom/DomFlowDetector.h"
#include "dom/LadderPriceKey.h"
#include "marketdata/DepthBook.h"

#include "DomRowGridFixture.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

constexpr int64_t kBookT0 = 1'700'000'000'000;

// With 60 ungrouped rows, index 30 is 4500 and prices fall as the index grows: 29 is 4500.25 and
// 31 is 4499.75. The tests below index rows by these numbers.
DomRowGrid bookGrid(int group = 1)
{
    DomRowGrid grid = esRowGrid(60, group);
    grid.setBookTick(0.25);
    return grid;
}

DomBookStep bookStepAt(int64_t now, bool rebase = false, bool depthProfile = false)
{
    // Filled by position, so reordering the members of DomBookStep would silently shift these
    // values. 4500.125 is the mid of the 4500 bid and the 4500.25 ask that bookWithBid builds.
    return {4500.0, 4500.125, 0.25, 0.25, rebase, depthProfile, now};
}

struct BookSides {
    std::vector<DepthLevel> bids;
    std::vector<DepthLevel> asks;
};

// The bid at 4499.75 is fixed at 3, so between two such books only the two touch sizes can cause a
// change.
BookSides bookWithBid(int bidSize, int askSize = 5)
{
    return {{{4500.0, bidSize}, {4499.75, 3}}, {{4500.25, askSize}}};
}

// The rows start empty on every call, so any change, pull or peak that carries over comes from the
// memory itself.
std::vector<DomRow> takeBook(DomBookMemory& memory, const BookSides& book, const DomBookStep& step,
                         const DomRowGrid& grid = bookGrid())
{
    std::vector<DomRow> rows;
    memory.take(book.bids, book.asks, step, grid, rows);
    return rows;
}

TEST(DomBookMemoryTest, ABooksSizesLandOnTheirRowsWithTheirChange)
{
    DomBookMemory memory;
    std::vector<DomRow> rows = takeBook(memory, bookWithBid(10), bookStepAt(kBookT0, true));
    ASSERT_EQ(rows.size(), 60u);
    EXPECT_DOUBLE_EQ(rows[30].price, 4500.0);
    EXPECT_EQ(rows[30].bidSize, 10u);
    EXPECT_EQ(rows[31].bidSize, 3u);
    EXPECT_EQ(rows[29].askSize, 5u);
    EXPECT_EQ(rows[30].bidChange, 0) << "a rebase reads no change";

    // The rebase reported no change but did store its sizes, so this book is read against 10: +4.
    // The next goes from 14 to 9, and the fall shows in the change while the added size stays 0.
    rows = takeBook(memory, bookWithBid(14), bookStepAt(kBookT0 + 100));
    EXPECT_EQ(rows[30].bidChange, 4);
    EXPECT_EQ(rows[30].bidAdded, 4u);
    rows = takeBook(memory, bookWithBid(9), bookStepAt(kBookT0 + 200));
    EXPECT_EQ(rows[30].bidChange, -5);
    EXPECT_EQ(rows[30].bidAdded, 0u);
}

TEST(DomBookMemoryTest, APeakStaysAtTheLargestSizeSeen)
{
    DomBookMemory memory;
    takeBook(memory, bookWithBid(40), bookStepAt(kBookT0));
    const std::vector<DomRow> rows = takeBook(memory, bookWithBid(7), bookStepAt(kBookT0 + 100));
    EXPECT_EQ(memory.bidPeakSizes().value(ladderPriceKey(4500.0)), 40);
    EXPECT_EQ(rows[30].bidPeak, 40u);
    EXPECT_EQ(rows[30].bidSize, 7u);
}

TEST(DomBookMemoryTest, AGroupedRowCarriesTheLargestPeakOfItsPrices)
{
    DomBookMemory memory;
    const DomRowGrid grid = bookGrid(4);
    const BookSides book{{{4500.0, 2}, {4500.25, 30}}, {{4502.0, 5}}};
    const std::vector<DomRow> rows = takeBook(memory, book, bookStepAt(kBookT0), grid);
    // With four ticks to a row, 4500 is no longer bound to index 30, so the grid is asked for the
    // row.
    const int row = grid.rowForPrice(4500.0);
    ASSERT_EQ(grid.rowForPrice(4500.25), row);
    EXPECT_EQ(rows[size_t(row)].bidSize, 32u);
    // Sizes add up across the row, 2 + 30 = 32, but peaks do not: the row takes the larger one,
    // 30.
    EXPECT_EQ(rows[size_t(row)].bidPeak, 30u);
}

TEST(DomBookMemoryTest, SizePulledBySixOrMoreIsAPullNewestFirst)
{
    DomBookMemory memory;
    takeBook(memory, bookWithBid(20, 10), bookStepAt(kBookT0));
    takeBook(memory, bookWithBid(16, 10), bookStepAt(kBookT0 + 100));
    EXPECT_TRUE(memory.pullEvents().empty()) << "four is not a pull";
    // A fall is measured from the book just before, not from the peak: 16 to 10 is a pull of 6,
    // although the level once held 20.
    takeBook(memory, bookWithBid(10, 10), bookStepAt(kBookT0 + 200));
    // An ask that empties completely is a pull of its whole size, 10.
    takeBook(memory, bookWithBid(10, 0), bookStepAt(kBookT0 + 300));
    ASSERT_EQ(memory.pullEvents().size(), 2u);
    const DomPullEvent& newest = memory.pullEvents().front();
    EXPECT_FALSE(newest.isBid);
    EXPECT_DOUBLE_EQ(newest.price, 4500.25);
    EXPECT_DOUBLE_EQ(newest.size, 10);
    EXPECT_EQ(newest.timeMs, kBookT0 + 300);
    EXPECT_TRUE(memory.pullEvents().back().isBid);
    EXPECT_DOUBLE_EQ(memory.pullEvents().back().size, 6);
}

TEST(DomBookMemoryTest, PullsAreBoundedAndARebaseRecordsNone)
{
    DomBookMemory memory;
    // The bid alternates between 50 and 1, so every second book pulls 49, 250 pulls in all. The
    // check proves a bound only while kMaxPullEvents is below that.
    for (int i = 0; i < 500; ++i)
        takeBook(memory, bookWithBid(i % 2 == 0 ? 50 : 1), bookStepAt(kBookT0 + i));
    EXPECT_EQ(memory.pullEvents().size(), DomBookMemory::kMaxPullEvents);

    DomBookMemory rebased;
    takeBook(rebased, bookWithBid(50), bookStepAt(kBookT0));
    takeBook(rebased, bookWithBid(1), bookStepAt(kBookT0 + 1, true));
    EXPECT_TRUE(rebased.pullEvents().empty());
}

TEST(DomBookMemoryTest, TheGaugesFollowSizeAddedNearTheMid)
{
    DomBookMemory memory;
    takeBook(memory, bookWithBid(10), bookStepAt(kBookT0, true));
    EXPECT_EQ(memory.liquidityFlow15(), 0) << "a rebase is read against nothing";
    takeBook(memory, bookWithBid(40), bookStepAt(kBookT0 + 100));
    // 10 to 40 adds 30, and a new reading weighs 0.15, which gives 4.5. The scale jumps to that
    // value at once.
    EXPECT_DOUBLE_EQ(memory.liquidityFlow15(), 0.15 * 30);
    EXPECT_DOUBLE_EQ(memory.liquidityFlow100(), 0.15 * 30);
    EXPECT_DOUBLE_EQ(memory.liquidityFlowScale(), 0.15 * 30);
    takeBook(memory, bookWithBid(40), bookStepAt(kBookT0 + 200));
    // An unchanged book adds nothing, so the gauge keeps 0.85 of its 4.5, which is 3.825, while
    // the scale loses only 0.0005 of its own.
    EXPECT_DOUBLE_EQ(memory.liquidityFlow15(), 0.85 * 0.15 * 30);
    EXPECT_DOUBLE_EQ(memory.liquidityFlowScale(), 0.9995 * 0.15 * 30) << "the scale decays slowly";
}

TEST(DomBookMemoryTest, TheDepthProfileIsKeptOnlyWhenAskedAndItsVersionCountsOn)
{
    DomBookMemory memory;
    takeBook(memory, bookWithBid(10), bookStepAt(kBookT0));
    EXPECT_TRUE(memory.depthProfileBids().isEmpty());
    EXPECT_EQ(memory.depthProfileVersion(), 0u);
    takeBook(memory, bookWithBid(10), bookStepAt(kBookT0 + 1, false, true));
    EXPECT_EQ(memory.depthProfileBids().value(ladderPriceKey(4500.0)), 10);
    EXPECT_EQ(memory.depthProfileVersion(), 1u);
    // Forgetting clears the sizes, peaks and profile and puts the scale back to 1, but leaves the
    // version alone. Had it restarted, a reader comparing versions could take the next market's
    // profile for one it already has.
    memory.forgetMarket();
    EXPECT_TRUE(memory.depthProfileBids().isEmpty());
    EXPECT_TRUE(memory.prevBidSizes().isEmpty());
    EXPECT_TRUE(memory.bidPeakSizes().isEmpty());
    EXPECT_EQ(memory.liquidityFlowScale(), 1);
    takeBook(memory, bookWithBid(10), bookStepAt(kBookT0 + 2, false, true));
    EXPECT_EQ(memory.depthProfileVersion(), 2u) << "a version is never handed out twice";
}

TEST(DomBookMemoryTest, PastTheThresholdOnlyPeaksNearTheShownRowsStay)
{
    DomBookMemory memory;
    BookSides wide;
    // The loop includes the threshold itself, so the book has one price more than the limit, which
    // sets off the pruning.
    for (int i = 0; i <= DomBookMemory::kPeakPruneThreshold; ++i)
        wide.bids.push_back({4500.0 - i * 0.25, 1});
    takeBook(memory, wide, bookStepAt(kBookT0));
    // 60 rows and 500 beyond, each 0.25, either side of 4500.
    const double span = 0.25 * (60 + 500);
    // The range is inclusive: 560 × 0.25 = 140, so 4360 stays and 4359.75 goes.
    EXPECT_TRUE(memory.bidPeakSizes().contains(ladderPriceKey(4500.0 - span)));
    EXPECT_FALSE(memory.bidPeakSizes().contains(ladderPriceKey(4500.0 - span - 0.25)));
    EXPECT_EQ(memory.bidPeakSizes().size(), qsizetype(60 + 500) + 1) << "4500 and the 560 ticks below it";
}

TEST(DomBookMemoryTest, TheLastBooksLevelsWithSizeFeedAnEnabledFlowDetector)
{
    DomBookMemory memory;
    takeBook(memory, {{{4500.0, 10}, {4499.75, 0}, {4499.5, 3}}, {{4500.25, 5}}}, bookStepAt(kBookT0, true));

    DomFlowDetector detector;
    // The detector is fed from the sizes the memory kept, with no book passed in, and a rebased
    // book serves as well as a diffed one.
    EXPECT_TRUE(memory.feedFlowDetector(detector, 4500.0, 4500.25, 0.25, kBookT0));
    EXPECT_EQ(detector.levelCount(), 3u) << "the empty level is left out";
    EXPECT_NE(detector.level(ladderPriceKey(4500.25), false), nullptr);
    EXPECT_NE(detector.level(ladderPriceKey(4499.5), true), nullptr);
    EXPECT_EQ(detector.level(ladderPriceKey(4499.75), true), nullptr);

    DomFlowDetector off;
    DomFlowConfig config;
    config.enabled = false;
    off.setConfig(config);
    // The same memory still holds three levels with size, so the empty detector is due to its
    // configuration alone. The return value tells the caller whether anything was fed.
    EXPECT_FALSE(memory.feedFlowDetector(off, 4500.0, 4500.25, 0.25, kBookT0));
    EXPECT_EQ(off.levelCount(), 0u);
}

} // namespace
} // namespace veltrane
