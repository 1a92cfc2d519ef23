/*
 * Checks how the heaviest three neighbouring rows of one side are found, how a marker claims a
 * free row, and that a painted ladder brackets those stacks. The first two work on plain rows and
 * flags without a window. The last feeds a book to a ladder, draws a frame and counts pixels of
 * the exact bracket colour near the corners where the window's own grid and columns place them.
 */
#include "dom/DomRestingClusters.h"

#include "DomTestSupport.h"

#include <QImage>

#include <vector>

namespace veltrane {
namespace {

using testing_support::DomLevel;
using testing_support::makeBook;

// Builds rows from the highest price down, one point apart from 100. The shorter side is filled up
// with zeros, so either list may be left short or empty.
std::vector<DomRow> restingRows(const std::vector<uint32_t>& bids, const std::vector<uint32_t>& asks = {})
{
    std::vector<DomRow> rows(std::max(bids.size(), asks.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].price = 100.0 - double(i);
        rows[i].bidSize = i < bids.size() ? bids[i] : 0;
        rows[i].askSize = i < asks.size() ? asks[i] : 0;
    }
    return rows;
}

TEST(DomDensestRestingWindowTest, PicksTheCentreOfTheHeaviestThreeRows)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> sizes;
        double threshold;
        int centre;
    };
    // The result is the window's middle row, or -1 for none. In the case with threshold 8, the
    // sixes add up to 18 but none reaches 8, so they are passed over; rows 3 to 5 hold 0, 0 and 10
    // and win with centre 4. Rows 4 to 6 also total 10, but a tie keeps the earlier window. A
    // total of zero never wins, even at threshold 0.
    const Case cases[] = {
        {"no rows", {}, 0, -1},
        {"fewer rows than a window", {50, 50}, 0, -1},
        {"an empty side", {0, 0, 0, 0, 0}, 0, -1},
        {"the heaviest run", {1, 1, 1, 30, 30, 30, 1}, 0, 4},
        {"the first of two equal runs", {9, 9, 9, 0, 9, 9, 9}, 0, 1},
        {"a later run must be strictly heavier", {5, 5, 5, 5, 5}, 0, 1},
        {"no run's largest size reaches the threshold", {4, 4, 4, 4, 4}, 5, -1},
        {"a heavier run of small sizes loses to one that reaches the threshold", {6, 6, 6, 0, 0, 10, 0}, 8, 4},
        {"the threshold counts inclusively", {0, 8, 0, 0}, 8, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DomRestingClusters::densestWindow(restingRows(c.sizes), true, c.threshold), c.centre) << c.name;
}

TEST(DomDensestRestingWindowTest, ReadsOnlyTheSideAskedFor)
{
    // Bids in rows 3 to 5 total 80, which gives centre 4, the last one possible; the asks total 80
    // in rows 0 to 2. Adding the sides together would give both calls the same answer.
    const std::vector<DomRow> rows = restingRows({0, 0, 0, 0, 40, 40}, {40, 40, 0, 0, 0, 0});
    EXPECT_EQ(DomRestingClusters::densestWindow(rows, true, 1), 4);
    EXPECT_EQ(DomRestingClusters::densestWindow(rows, false, 1), 1);
}

TEST(DomMarkerRowTest, ClaimsAFreeRowAwayFromTheMiddle)
{
    constexpr int kRows = 60;
    // The calls below share these flags and each successful claim sets one, so their order
    // matters: the second claim on row 10 finds it taken and moves to 9.
    std::array<bool, kDomMaxRows> taken{};
    EXPECT_EQ(DomOverlays::claimMarkerRow(taken, 10, kRows), 10) << "a free row is its own";
    EXPECT_EQ(DomOverlays::claimMarkerRow(taken, 10, kRows), 9) << "upper half steps up";
    EXPECT_EQ(DomOverlays::claimMarkerRow(taken, 40, kRows), 40);
    EXPECT_EQ(DomOverlays::claimMarkerRow(taken, 40, kRows), 41) << "lower half steps down";
    EXPECT_EQ(DomOverlays::claimMarkerRow(taken, -1, kRows), -1) << "outside the rows comes back unchanged";
    EXPECT_EQ(DomOverlays::claimMarkerRow(taken, kRows, kRows), kRows);

    // A full lower side walks down to the last row, then gives back the row it was given.
    std::array<bool, kDomMaxRows> full{};
    for (int r = 0; r < kRows; ++r)
        full[size_t(r)] = true;
    // Only row 59 is free. The first claim from 45 takes it, which leaves none for the second.
    full[size_t(kRows - 1)] = false;
    EXPECT_EQ(DomOverlays::claimMarkerRow(full, 45, kRows), kRows - 1);
    EXPECT_EQ(DomOverlays::claimMarkerRow(full, 45, kRows), 45);
    EXPECT_TRUE(full[size_t(45)]);
}

class DomRestingClusterTest : public testing_support::DomLadderFrameFixture {
protected:
    // Counts exact matches only, so a blended pixel does not count. The bounds are inclusive
    // because QRect's bottom and right are its last pixels.
    static int countColour(const QImage& image, const QRect& rect, uint32_t argb)
    {
        int n = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                n += image.pixel(x, y) == argb ? 1 : 0;
        return n;
    }
    // The column's top-left corner of the row at `price`, a few pixels each way.
    static QRect cornerAt(const DomV2Window& window, const DomColumnSpan& column, double price)
    {
        // A price outside the grid gives a negative row, reported here with the price.
        const int row = window.parts().grid.rowForPrice(price);
        EXPECT_GE(row, 0) << price;
        const int x = int(column.x);
        const int y = int(window.parts().grid.rowsTop() + row * window.parts().grid.rowHeight());
        return QRect(x - 3, y - 2, 8, 6);
    }
};

TEST_F(DomRestingClusterTest, BracketsTheThickestRestingStackOnEachSide)
{
    auto window = ladder();
    std::vector<DomLevel> bids;
    std::vector<DomLevel> asks;
    for (int i = 0; i < 20; ++i) {
        bids.push_back({5000.0 - 0.25 * i, i >= 6 && i <= 8 ? 400 : 5});
        asks.push_back({5000.25 + 0.25 * i, i >= 10 && i <= 12 ? 300 : 5});
    }
    window->ingestDepthBook(window->symbol(), makeBook(bids, asks, 1), false);
    // The frame is drawn before any corner is looked up, so the corners match the layout it was
    // drawn with.
    const QImage image = frame(*window);
    const DomFrameLayout& l = window->parts().frame;

    // Rows run from the highest price down: the stack's top row is its highest price.
    EXPECT_GT(countColour(image, cornerAt(*window, l.bid, 5000.0 - 0.25 * 6), DomRestingClusters::kBidBracket), 0)
        << "bid stack bracketed at its top";
    // Ask prices rise with the index, so the top of this stack is its last level, 12, at 5003.25;
    // for the falling bids it is the first, 6.
    EXPECT_GT(countColour(image, cornerAt(*window, l.ask, 5000.25 + 0.25 * 12), DomRestingClusters::kAskBracket), 0)
        << "ask stack bracketed at its top";
    EXPECT_EQ(countColour(image, cornerAt(*window, l.bid, 5000.0 - 0.25 * 1), DomRestingClusters::kBidBracket), 0)
        << "thin bids carry no bracket";
}

} // namespace
} // namespace veltrane
