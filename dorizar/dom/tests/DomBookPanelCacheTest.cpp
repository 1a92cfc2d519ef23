// The book panel object on its own: the range it paints, the cache it keeps per book
// version, area and unit, no cache on the GPU path, and the mid line only within range.
#include "dom/DomBookPanel.h"
#include "dom/LadderTextImages.h"
#include "marketdata/DepthBook.h"

#include "DomRowGridFixture.h"
#include "DomTestSupport.h"

#include <QPainter>

namespace veltrane {
namespace {

// Spans y 30 to 430 and x 20 to 80, inside the 200 by 500 frame, so each pixel the tests read lies
// on the image.
const QRectF kPanelArea(20, 30, 60, 400);

// The two sides reach from 4495 to 4505, which fixes the panel's price range at 10 points. Only
// the size of the best bid varies with the argument.
DomBookMemory panelBook(int largest = 40)
{
    const DomRowGrid grid = esRowGrid();
    DomBookMemory book;
    std::vector<DomRow> rows;
    const DomBookStep step{4500.0, 4500.125, 0.25, 0.25, true, true, 1000};
    book.take({{4500.0, largest}, {4495.0, 10}}, {{4500.25, 5}, {4505.0, 7}}, step, grid, rows);
    return book;
}

class DomBookPanelCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::domTestApp();
        frame_.fill(Qt::black);
    }
    // Paints into the shared frame with an overlay that has nothing set but the mid. The mid
    // defaults to 0, which is what the cache tests pass.
    void paint(DomBookPanel& panel, const DomBookMemory& book, bool cache, const QRectF& area = kPanelArea,
               double mid = 0)
    {
        DomBookPanelOverlay overlay;
        overlay.mid = mid;
        QPainter painter(&frame_);
        panel.paint(painter, area, book, 0.25, cache, overlay, images_);
    }
    QImage frame_{200, 500, QImage::Format_ARGB32_Premultiplied};
    LadderTextImages images_;
};

TEST_F(DomBookPanelCacheTest, PaintsTheWholeBooksRange)
{
    DomBookPanel panel;
    paint(panel, panelBook(), true);
    EXPECT_DOUBLE_EQ(panel.low(), 4495.0);
    EXPECT_DOUBLE_EQ(panel.high(), 4505.0);
    EXPECT_EQ(panel.maxSize(), 40);
}

TEST_F(DomBookPanelCacheTest, TheCacheServesOnlyTheBookAndAreaItWasPaintedFor)
{
    DomBookPanel panel;
    const DomBookMemory book = panelBook();
    paint(panel, book, true);
    // Same book, same area: the counter must stay at 1.
    paint(panel, book, true);
    EXPECT_EQ(panel.paints(), 1u);
    EXPECT_TRUE(panel.valid());
    // A separate memory that takes a second book on top of the first, so its version is no longer
    // the one the cache was painted for.
    DomBookMemory newer = panelBook();
    std::vector<DomRow> rows;
    DomRowGrid grid;
    grid.setAnchorPrice(4500.0);
    newer.take({{4500.0, 9}}, {{4500.25, 9}}, {4500.0, 4500.125, 0.25, 0.25, false, true, 2000}, grid, rows);
    paint(panel, newer, true);
    EXPECT_EQ(panel.paints(), 2u) << "the next version";
    paint(panel, newer, true, kPanelArea.adjusted(0, 0, 0, -10));
    EXPECT_EQ(panel.paints(), 3u) << "another area";
}

TEST_F(DomBookPanelCacheTest, OnTheGpuPathItPaintsWholeAndKeepsNoCache)
{
    DomBookPanel panel;
    const DomBookMemory book = panelBook();
    paint(panel, book, true);
    // The uncached paint does not raise the counter but does drop the cache. The third paint has
    // to build it again, which gives 2 and not 3.
    paint(panel, book, false);
    EXPECT_FALSE(panel.valid());
    paint(panel, book, true);
    EXPECT_EQ(panel.paints(), 2u) << "the cache was dropped";
}

TEST_F(DomBookPanelCacheTest, TheMidLineMarksTheMidsPriceInTheBooksRange)
{
    // The pixel lines of the panel in the mid line's colour.
    const auto midLines = [&] {
        // Collects each matching y in one pixel column, 12 in from the right edge, so the
        // comparison with a single value also proves the line is one pixel thick.
        std::vector<int> lines;
        for (int y = int(kPanelArea.top()); y < int(kPanelArea.bottom()); ++y)
            if (frame_.pixel(int(kPanelArea.right()) - 12, y) == 0xffffc24du)
                lines.push_back(y);
        return lines;
    };
    DomBookPanel panel;
    // 4495 to 4505 over 400 pixels from y 30.
    paint(panel, panelBook(), true, kPanelArea, 4502.5);
    // 4502.5 lies 2.5 of the 10 points below the top: 30 + 0.25 * 400 = 130. In the same way
    // 4497.5 gives 30 + 0.75 * 400 = 330.
    EXPECT_EQ(midLines(), std::vector<int>{130});
    // Starts from a blank frame, so a line found next can come only from the second paint.
    frame_.fill(Qt::black);
    paint(panel, panelBook(), true, kPanelArea, 4497.5);
    EXPECT_EQ(midLines(), std::vector<int>{330});
}

} // namespace
} // namespace veltrane
