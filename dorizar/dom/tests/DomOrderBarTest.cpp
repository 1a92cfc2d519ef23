/*
 * Checks how the bar wraps its buttons, how much height it takes from the surface above it and
 * which minimum height it asks for. The expected row counts and heights mostly come from placesAt
 * and heightOfRows, so the layout, surface and minimum checks follow the same wrapping. Showing or
 * hiding the bar is state that the later calls in a test build on.
 */
#include "dom/DomOrderBar.h"

#include "DomTestSupport.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace veltrane {
namespace {

// Gives each test a newly built, shown bar on a parent that is itself never shown.
class DomOrderBarTest : public ::testing::Test {
protected:
    // The body runs after the members below are constructed, so the application and the parent
    // exist before any button is made.
    DomOrderBarTest() { bar.build(&parent, false); }
    // The application comes before the buttons' parent.
    QApplication& app = testing_support::domTestApp();
    // Declared before the bar, so it is destroyed after it.
    QWidget parent;
    DomOrderBar bar;
};

TEST_F(DomOrderBarTest, ButtonsWrapOntoRowsAndNoneIsCut)
{
    struct Case {
        const char* name;
        int width;
        int rows;
    };
    const Case cases[] = {{"wide", 1200, 1}, {"narrow", 200, 3}, {"narrower than a button", 40, 8}};
    for (const Case& c : cases) {
        const DomOrderBar::Places places = bar.placesAt(c.width);
        EXPECT_EQ(places.rows, c.rows) << c.name;
        const QList<QPushButton*> buttons = bar.buttons();
        for (int i = 0; i < DomOrderBar::kButtons; ++i) {
            const QRect& r = places.rects[size_t(i)];
            const QPushButton* b = buttons[i];
            // A button narrower than its text would be clipped, which is the cut the test's name
            // speaks of.
            EXPECT_GE(r.width(), b->fontMetrics().horizontalAdvance(b->text())) << c.name << " " << i;
            // Only a button alone at the row's start may pass the edge.
            if (r.left() > 6) {
                EXPECT_LE(r.right(), c.width - 6) << c.name << " " << i;
            }
            if (i > 0) {
                const QRect& before = places.rects[size_t(i - 1)];
                // Each button starts a lower row or stands right of the one before, so the buttons
                // keep their order and neighbours never overlap.
                EXPECT_TRUE(r.top() > before.top() || r.left() > before.right()) << c.name << " " << i;
            }
        }
    }
}

TEST_F(DomOrderBarTest, LaysOutItsLastRowAboveTheFootAndHidesHedgeWithoutTrading)
{
    EXPECT_EQ(DomOrderBar::heightOfRows(1), DomOrderBar::kOneRowHeight);
    EXPECT_EQ(DomOrderBar::heightOfRows(2), DomOrderBar::kOneRowHeight + 21);
    bar.layOut(1200, 500);
    EXPECT_EQ(bar.buy()->geometry().top(), 500 - 21);
    EXPECT_EQ(bar.hedge()->geometry().top(), 500 - 21);
    // Asks isHidden() because the parent is never shown: isVisible() would be false even for a
    // button that the bar shows.
    EXPECT_FALSE(bar.hedge()->isHidden());
    const int rows = bar.placesAt(200).rows;
    bar.setVisible(false);
    // A hidden bar is still laid out. With 3 rows at this width the first row's top is 500 - 21 -
    // 42 = 437 and the last one's is 479.
    bar.layOut(200, 500);
    EXPECT_EQ(bar.buy()->geometry().top(), 500 - 21 - (rows - 1) * 21) << "the first row is the highest";
    EXPECT_EQ(bar.hedge()->geometry().top(), 500 - 21) << "the last row sits above the foot";
    EXPECT_TRUE(bar.hedge()->isHidden());
}

TEST_F(DomOrderBarTest, HedgeButtonSaysTheAccountsSwitch)
{
    EXPECT_EQ(bar.hedge()->text(), QStringLiteral("Hedge: Off"));
    bar.setHedgingAllowed(true);
    EXPECT_EQ(bar.hedge()->text(), QStringLiteral("Hedge: ON"));
    bar.setVisible(false);
    for (const QPushButton* button : bar.buttons())
        EXPECT_TRUE(button->isHidden());
}

TEST_F(DomOrderBarTest, TakesItsRowsOffTheFootOnlyWhileShown)
{
    struct Case {
        const char* name;
        bool shown;
        int width;
        int height;
    };
    const Case cases[] = {{"wide", true, 1200, 500}, {"wrapped", true, 200, 500}, {"hidden", false, 200, 500},
                          {"shorter than the bar", true, 200, 10}};
    for (const Case& c : cases) {
        bar.setVisible(c.shown);
        // Rows are counted the same for a hidden bar, so it is the visibility that brings its
        // height to 0.
        const int rows = bar.placesAt(c.width).rows;
        const int expected = c.shown ? DomOrderBar::heightOfRows(rows) : 0;
        EXPECT_EQ(bar.heightAt(c.width), expected) << c.name;
        // The last case has a height of 10, less than the bar needs, so the surface gets 0 instead
        // of a negative height.
        EXPECT_EQ(bar.surfaceSize(QSize(c.width, c.height)), QSize(c.width, std::max(0, c.height - expected)))
            << c.name;
    }
    bar.setVisible(true);
    EXPECT_EQ(bar.surfaceSize(QSize(-5, -5)), QSize(0, 0)) << "never a negative frame";
}

// The arguments are the minimum now in force, what the rows need and the width; an empty answer
// means leave the minimum as it is. The calls depend on their order, since each passes the minimum
// that the one before left in force. 999 is no value the bar came up with, so it is taken as the
// owner's.
TEST_F(DomOrderBarTest, SetsTheLeastHeightUntilTheOwnerSetsItsOwn)
{
    const int rowsLeast = 300;
    const int oneRow = DomOrderBar::heightOfRows(bar.placesAt(1200).rows);
    const int narrow = DomOrderBar::heightOfRows(bar.placesAt(200).rows);
    // If both widths needed the same height, the second call below would have nothing to change.
    ASSERT_GT(narrow, oneRow);
    // The first minimum in force is the ladder's own; the same least is not set again.
    EXPECT_EQ(bar.leastHeight(rowsLeast + oneRow, rowsLeast, 1200), std::nullopt);
    EXPECT_EQ(bar.leastHeight(rowsLeast + oneRow, rowsLeast, 200), std::optional<int>(rowsLeast + narrow));
    bar.setVisible(false);
    EXPECT_EQ(bar.leastHeight(rowsLeast + narrow, rowsLeast, 200), std::optional<int>(rowsLeast))
        << "a hidden bar takes no rows";
    // An owner's own minimum stands whatever the bar would ask.
    bar.setVisible(true);
    EXPECT_EQ(bar.leastHeight(999, rowsLeast, 200), std::nullopt);
    EXPECT_EQ(bar.leastHeight(999, rowsLeast, 1200), std::nullopt);
}

} // namespace
} // namespace veltrane
