// The row grid: snapping, price ↔ row in both directions, off-screen location and
// hit-testing by y.
#include "DomTestSupport.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace veltrane::testing_support {
namespace {

struct SnapCase {
    // The name becomes part of the test's name in gtest, so it has to be unique in the list and
    // hold just letters, digits and underscores.
    const char* name;
    double price;
    double tick;
    int group;
    double expected;
};

class DomGridSnapTest : public ::testing::TestWithParam<SnapCase> {};

TEST_P(DomGridSnapTest, SnapsOntoTheGroupedGrid)
{
    const SnapCase& c = GetParam();
    EXPECT_DOUBLE_EQ(DomV2Window::snapPriceToRowGrid(c.price, c.tick, c.group), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DomGridSnapTest,
                         ::testing::Values(SnapCase{"FloorsToFourTicks", 4501.30, 0.25, 4, 4501.00},
                                           SnapCase{"OnTheGridStays", 4501.00, 0.25, 4, 4501.00},
                                           SnapCase{"JustBelowAStepSnapsUp", 4500.9999999999, 0.25, 4, 4501.00},
                                           SnapCase{"GroupOneUnchanged", 4501.30, 0.25, 1, 4501.30},
                                           SnapCase{"ZeroTickUnchanged", 4501.30, 0.0, 4, 4501.30},
                                           SnapCase{"NonPositivePriceUnchanged", -3.0, 0.25, 4, -3.0}),
                         [](const auto& info) { return std::string(info.param.name); });

class DomGridTest : public DomFixture {
protected:
    // Anchor 4500 on a 0.25 grid: the best bid of the first book becomes the centre row.
    std::unique_ptr<DomV2Window> anchoredAt4500()
    {
        auto window = makeWindow();
        window->ingestDepthBook(QStringLiteral("ES"), makeLadderBook(4500.0, 0.25, 10, 5, 1));
        return window;
    }
};

TEST_F(DomGridTest, FirstBookPlacesTheAnchorOnTheCentreRow)
{
    auto window = anchoredAt4500();
    ASSERT_DOUBLE_EQ(window->parts().grid.anchorPrice(), 4500.0);
    // The row numbers below hold for 60 rows only, hence the ASSERT. Row i shows 4500 + (30 - i) *
    // 0.25, which leaves 30 rows above the centre and 29 below: row 0 is 4507.50 and row 59 is
    // 4492.75.
    ASSERT_EQ(window->parts().grid.visibleRows(), 60);
    EXPECT_DOUBLE_EQ(window->parts().grid.rowStep(), 0.25);
    EXPECT_DOUBLE_EQ(window->parts().grid.rowPrice(30), 4500.00);
    EXPECT_DOUBLE_EQ(window->parts().grid.rowPrice(0), 4507.50);
    EXPECT_EQ(window->parts().grid.rowForPrice(4507.50), 0);
    EXPECT_EQ(window->parts().grid.rowForPrice(4492.75), 59);
    // One tick past either edge already gives -1; the row is not clamped to the edge.
    EXPECT_EQ(window->parts().grid.rowForPrice(4507.75), -1);
    EXPECT_EQ(window->parts().grid.rowForPrice(4492.50), -1);
    EXPECT_EQ(window->parts().grid.rowForPrice(0.0), -1);
}

TEST_F(DomGridTest, LocatesPricesBeyondEitherEdge)
{
    auto window = anchoredAt4500();
    struct Case {
        // For a price outside the view, row is the nearest edge row, beyond counts the rows past
        // it, and direction is +1 below the view and -1 above it. For 4510.00 that is (4510.00 -
        // 4507.50) / 0.25 = 10 rows above row 0.
        const char* name;
        double price;
        int row;
        int beyond;
        int direction;
    };
    const Case cases[] = {
        {"OneBelowTheLastRow", 4492.50, 59, 1, +1},
        {"TenAboveTheTop", 4510.00, 0, 10, -1},
        {"Inside", 4500.25, 29, 0, 0},
        {"LastRowItself", 4492.75, 59, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -7, so an output that is left unwritten shows up as a failure.
        int row = -7, beyond = -7, direction = -7;
        EXPECT_TRUE(window->parts().grid.locatePriceRow(c.price, row, beyond, direction));
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(beyond, c.beyond);
        EXPECT_EQ(direction, c.direction);
    }
}

TEST_F(DomGridTest, WithoutAnAnchorNothingMapsToARow)
{
    auto window = makeWindow();
    ASSERT_DOUBLE_EQ(window->parts().grid.anchorPrice(), 0.0);
    EXPECT_EQ(window->parts().grid.rowForPrice(4500.0), -1);
    // The fractional lookup signals "no row" with a huge negative number, not with the -1 of the
    // whole-row lookup.
    EXPECT_LT(window->parts().grid.fractionalRowForPrice(4500.0), -1e8);
    int row = -7, beyond = -7, direction = -7;
    EXPECT_FALSE(window->parts().grid.locatePriceRow(4500.0, row, beyond, direction));
    // A failed lookup still overwrites the outputs with zeros. Row 0 is also a real row, so a
    // caller has to look at the returned bool before using them.
    EXPECT_EQ(row, 0);
    EXPECT_EQ(beyond, 0);
    EXPECT_EQ(direction, 0);
}

// A grouped ladder floors a price onto its group of ticks; without a group, a tick or a price
// the price stays as it is.
TEST_F(DomGridTest, GroupPriceFloorsOntoTheGroupedStepOnly)
{
    struct Case {
        const char* name;
        int group;
        double price;
        double tick;
        double expected;
    };
    const Case cases[] = {
        {"one tick a row", 1, 4500.25, 0.25, 4500.25},
        {"four ticks a row", 4, 4500.25, 0.25, 4500.0},
        {"an exact multiple stays", 4, 4501.0, 0.25, 4501.0},
        {"no tick", 4, 4500.25, 0.0, 4500.25},
        {"no price", 4, 0.0, 0.25, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case keeps the tick group of one case out of the next.
        auto window = anchoredAt4500();
        window->setTickGroup(c.group);
        ASSERT_EQ(window->parts().grid.tickGroup(), c.group);
        // The group comes from the window while the tick is passed in. With four ticks a row the
        // step is 4 * 0.25 = 1.00, so 4500.25 becomes 4500.00.
        EXPECT_DOUBLE_EQ(window->groupPrice(c.price, c.tick), c.expected);
    }
}

TEST_F(DomGridTest, EveryRowPriceMapsBackToItsRow)
{
    struct Case {
        const char* name;
        int group;
        int scroll;
    };
    // Scroll counts rows, not price. With the anchor at 4500, a scroll of 37 at 0.25 a row puts
    // 4509.25 on the centre row.
    const Case cases[] = {{"Plain", 1, 0}, {"ScrolledUp", 1, 37}, {"GroupedScrolledDown", 4, -123}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = anchoredAt4500();
        window->setTickGroup(c.group);
        window->domshotApplyScroll(c.scroll);
        ASSERT_EQ(window->parts().grid.scrollTicks(), c.scroll);
        for (int i = 0; i < window->parts().grid.visibleRows(); ++i) {
            // The round trip guards against floating-point error: a row price that came out a hair
            // low or high must not land on the neighbouring row.
            EXPECT_EQ(window->parts().grid.rowForPrice(window->parts().grid.rowPrice(i)), i) << "row " << i;
        }
        // Positive scroll shows higher prices.
        EXPECT_DOUBLE_EQ(window->parts().grid.rowPrice(30),
                         window->parts().grid.anchorPrice() + c.scroll * window->parts().grid.rowStep());
    }
}

TEST_F(DomGridTest, RowsOfAScrolledViewKeepTheLastBooksSizes)
{
    auto window = anchoredAt4500();
    ASSERT_EQ(window->parts().grid.rows().size(), 60u);
    ASSERT_EQ(window->parts().grid.rows()[30].bidSize, 5u);
    window->domshotApplyScroll(3);
    const std::vector<DomRow>& rows = window->parts().grid.rows();
    ASSERT_EQ(rows.size(), 60u);
    // 4500 now sits three rows lower; its size comes from the remembered book.
    EXPECT_DOUBLE_EQ(rows[33].price, 4500.0);
    EXPECT_EQ(rows[33].bidSize, 5u);
    // Peak equals size and change is zero, so bringing a price to another row does not count as a
    // change of its size.
    EXPECT_EQ(rows[33].bidPeak, 5u);
    EXPECT_EQ(rows[33].bidChange, 0);
    // Row 32 is now 4500.25, the best ask. Row 30 shows 4500.75, on the ask side, and must not
    // keep the bid of 5 it held before the scroll.
    EXPECT_EQ(rows[32].askSize, 5u);
    EXPECT_EQ(rows[30].bidSize, 0u);
}

TEST_F(DomGridTest, RowAtYIsMinusOneAboveTheFirstRow)
{
    auto window = anchoredAt4500();
    window->resize(900, 900 + DomV2Window::kOrderBarHeight);
    window->rebuildSurface();
    const auto paint = [&window] {
        QImage image(window->parts().surface.width, window->parts().surface.height,
                     QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        window->renderScene(painter);
    };
    paint();
    // Top and height are read after a paint, and read again after the second one, so the probes
    // use the geometry of the frame just drawn.
    const double top = window->parts().grid.rowsTop();
    const double h = window->parts().grid.rowHeight();
    ASSERT_GT(h, 0);
    EXPECT_EQ(window->parts().grid.rowAtY(top - 1), -1);
    EXPECT_EQ(window->parts().grid.rowAtY(top + 0.5 * h), 0);
    EXPECT_EQ(window->parts().grid.rowAtY(top + 1.5 * h), 1);
    EXPECT_EQ(window->parts().grid.rowAtY(top + (window->parts().grid.visibleRows() + 0.5) * h), -1);

    // Half a row of scroll moves row 0 down to the span from 0.5 to 1.5 row heights. A probe at
    // 0.25 gives 0.25 - 0.5 = -0.25, which truncation towards zero would report as row 0; only
    // rounding down yields -1.
    window->domshotApplyFrac(0.5);
    paint();
    const double shiftedTop = window->parts().grid.rowsTop();
    const double shiftedH = window->parts().grid.rowHeight();
    // Half a row of scroll: the first quarter row below the top is still above row 0.
    EXPECT_EQ(window->parts().grid.rowAtY(shiftedTop + 0.25 * shiftedH), -1);
    EXPECT_EQ(window->parts().grid.rowAtY(shiftedTop - 1), -1);
    EXPECT_EQ(window->parts().grid.rowAtY(shiftedTop + 0.75 * shiftedH), 0);
}

} // namespace
} // namespace veltrane::testing_support
