/*
 * Checks installFrozenColumn, which lays a second table view over the first so that column zero
 * stays in place while the rest scrolls. Both views use the same model and selection model, while
 * scroll position, row heights and the width of column zero have to be copied across. The fixture
 * fills a model and a view, and install sets sorting, adds the overlay, shows the view and returns
 * the overlay. Tests then act on one view and read the other.
 */
#include "zorevav/FrozenColumn.h"

#include "OrdersTestSupport.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

// A 40-row, 8-column table of symbols "S00".."S39" (column 0) and numbers, shown.
class FrozenColumnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ordersTestEnvironment();
        model = std::make_unique<QStandardItemModel>(40, 8);
        for (int row = 0; row < 40; ++row) {
            // Stored out of order, so a sort has something to do.
            const int n = (row * 17) % 40;
            model->setItem(row, 0, new QStandardItem(QStringLiteral("S%1").arg(n, 2, 10, QLatin1Char('0'))));
            for (int column = 1; column < 8; ++column)
                model->setItem(row, column, new QStandardItem(QString::number(row * column)));
        }
        view = std::make_unique<QTableView>();
        view->setModel(model.get());
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        // Far too low for 40 rows, which gives the vertical scroll bar a range to move in.
        view->resize(300, 240);
    }

    // The sort marker is set to no column, so the first header click meets a new column and starts
    // ascending. Showing the view and handling pending events lets the layout settle before a test
    // reads geometry. The result is null when no overlay was installed, hence the ASSERT_TRUE in
    // the tests.
    QTableView* install(bool sorting = true)
    {
        view->setSortingEnabled(sorting);
        if (sorting)
            view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        installFrozenColumn(view.get());
        view->show();
        QCoreApplication::processEvents();
        return view->findChild<QTableView*>(QStringLiteral("frozenColumnView"));
    }
    QString firstSymbol() const { return model->index(0, 0).data().toString(); }

    // Declared before the view so that it is destroyed after it; the view does not own its model.
    std::unique_ptr<QStandardItemModel> model;
    std::unique_ptr<QTableView> view;
};

TEST_F(FrozenColumnTest, TheOverlayCoversColumnZeroAndTheHeaderCellOnly)
{
    QTableView* overlay = install();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->model(), view->model());
    EXPECT_EQ(overlay->selectionModel(), view->selectionModel());
    // Without focus on the overlay, keys keep going to the main view, which stays the one place
    // for keyboard movement.
    EXPECT_EQ(overlay->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(overlay->isColumnHidden(0));
    for (int column = 1; column < 8; ++column)
        EXPECT_TRUE(overlay->isColumnHidden(column)) << column;
    const int frame = view->frameWidth();
    // The overlay starts inside the frame and is as tall as header plus viewport, so it leaves the
    // horizontal scroll bar uncovered.
    EXPECT_EQ(overlay->geometry(), QRect(frame, frame, view->columnWidth(0),
                                         view->viewport()->height() + view->horizontalHeader()->height()));
}

TEST_F(FrozenColumnTest, ScrollingEitherWayKeepsTheRowsAligned)
{
    QTableView* overlay = install();
    ASSERT_TRUE(overlay);
    // Scroll values are pixels here, not row numbers: with rows 30 high this is 5 * 30 + 15 = 165,
    // halfway through a row. Stopping there shows that the views agree to the pixel and not only
    // to the nearest row.
    const int middleOfARow = view->rowHeight(0) * 5 + view->rowHeight(0) / 2;
    view->verticalScrollBar()->setValue(middleOfARow);
    EXPECT_EQ(overlay->verticalScrollBar()->value(), middleOfARow);
    EXPECT_EQ(overlay->rowViewportPosition(7), view->rowViewportPosition(7));

    overlay->verticalScrollBar()->setValue(middleOfARow / 2);
    EXPECT_EQ(view->verticalScrollBar()->value(), middleOfARow / 2);

    // Paging by key moves the view along another path than setting the scroll bar, and the overlay
    // has to follow that too.
    view->setFocus();
    QTest::keyClick(view.get(), Qt::Key_PageDown);
    EXPECT_EQ(overlay->verticalScrollBar()->value(), view->verticalScrollBar()->value());
    EXPECT_EQ(overlay->rowViewportPosition(12), view->rowViewportPosition(12));
}

TEST_F(FrozenColumnTest, ResizingColumnZeroResizesTheOverlayAndOtherColumnsDoNot)
{
    QTableView* overlay = install();
    ASSERT_TRUE(overlay);
    view->horizontalHeader()->resizeSection(0, 140);
    EXPECT_EQ(overlay->columnWidth(0), 140);
    EXPECT_EQ(overlay->width(), 140);
    // Taken after the resize to 140, so the comparison shows that a change to column 3 leaves the
    // overlay alone.
    const QRect before = overlay->geometry();
    view->horizontalHeader()->resizeSection(3, 200);
    EXPECT_EQ(overlay->geometry(), before);

    // Row heights belong to each view's own header, so a change must be passed on or the rows
    // below would drift apart.
    view->verticalHeader()->resizeSection(4, 41);
    EXPECT_EQ(overlay->rowHeight(4), 41);
}

// Selecting row 9 in the main view must also drop row 3, which was selected through the overlay.
// Two separate selections would leave both rows marked.
TEST_F(FrozenColumnTest, SelectionIsSharedBothWays)
{
    QTableView* overlay = install();
    ASSERT_TRUE(overlay);
    overlay->selectionModel()->select(model->index(3, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_TRUE(view->selectionModel()->isRowSelected(3, QModelIndex()));
    view->selectRow(9);
    EXPECT_TRUE(overlay->selectionModel()->isRowSelected(9, QModelIndex()));
    EXPECT_FALSE(overlay->selectionModel()->isRowSelected(3, QModelIndex()));
}

TEST_F(FrozenColumnTest, HeaderClicksOnTheOverlayToggleTheSymbolSortOnlyWhenSortingIsOn)
{
    QTableView* overlay = install(true);
    ASSERT_TRUE(overlay);
    QHeaderView* header = overlay->horizontalHeader();
    // The click goes to the header's viewport, the widget that receives its mouse events, so the
    // point is in viewport coordinates.
    const QPoint symbolHeader(header->sectionViewportPosition(0) + 5, header->height() / 2);
    const struct {
        const char* name;
        const char* first;
    } clicks[] = {{"first click ascends", "S00"}, {"second descends", "S39"}, {"third ascends again", "S00"}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.name);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, symbolHeader);
        EXPECT_EQ(firstSymbol(), QString::fromLatin1(c.first));
    }
}

TEST_F(FrozenColumnTest, WithSortingOffAHeaderClickSortsNothing)
{
    // Read before install, so the check covers the installation as well as the click.
    const QString before = firstSymbol();
    QTableView* overlay = install(false);
    ASSERT_TRUE(overlay);
    QHeaderView* header = overlay->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(5, header->height() / 2));
    EXPECT_EQ(firstSymbol(), before);
}

// A view without a model has no column to freeze, so no overlay may appear. The null call has no
// result to check; the test passes by returning from it.
TEST_F(FrozenColumnTest, NothingIsInstalledWithoutAModelOrView)
{
    QTableView bare;
    installFrozenColumn(&bare);
    EXPECT_EQ(bare.findChild<QTableView*>(QStringLiteral("frozenColumnView")), nullptr);
    installFrozenColumn(nullptr);
}

} // namespace
} // namespace veltrane
